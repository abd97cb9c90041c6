#pragma once

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMErrorHandler.hpp>

#include <string>

/// Collects the problems an XML parser or writer reports into one readable text and stops it at
/// the first one. Each report reads: kind ("Warning", "Error" or "Fatal error"), " in file '", the
/// URI, "'\nat line ", the line, ", char ", the column, "\nMessage:\n", the message and a line end.
class HxLandweaveDOMErrorHandler : public xercesc::DOMErrorHandler
{
public:
    HxLandweaveDOMErrorHandler();
    ~HxLandweaveDOMErrorHandler() override;

    /// Counts the report and answers `DoHandleError`.
    bool handleError(const xercesc::DOMError& error) override;

    bool GetSawErrors() const { return m_ErrorCount > 0; }
    int GetErrorCount() const { return m_ErrorCount; }
    const std::string& GetErrorMessage() const { return m_ErrorMessage; }
    void ResetErrors();

protected:
    /// Appends the report to the text and answers false, so that processing stops.
    virtual bool DoHandleError(const xercesc::DOMError& error);

private:
    int m_ErrorCount;
    std::string m_ErrorMessage;
};
