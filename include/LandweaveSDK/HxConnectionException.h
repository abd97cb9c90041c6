#pragma once

#include <stdexcept>
#include <string>

class HxInputPortBase;
class HxOutputPortBase;

/// Raised by an input port's `Connect` when the output port cannot feed it; `what()` is the reason.
/// The model controller turns it into a coupling error that names both ports and their blocks. The
/// exception points to the ports and must not outlive them.
class HxConnectionException : public std::runtime_error
{
public:
    HxConnectionException(const HxInputPortBase& inputPort, const HxOutputPortBase& outputPort,
                          const std::string& reason);
    HxConnectionException(const HxConnectionException& other) = default;
    ~HxConnectionException() override;

    const HxInputPortBase& GetInputPort() const { return *m_InputPort; }
    const HxOutputPortBase& GetOutputPort() const { return *m_OutputPort; }
    const std::string& GetInputPortName() const;
    const std::string& GetInputModelBlockName() const;
    const std::string& GetOutputPortName() const;
    const std::string& GetOutputModelBlockName() const;

private:
    const HxInputPortBase* m_InputPort;
    const HxOutputPortBase* m_OutputPort;
};
