#pragma once

#include "LandweaveLib/HxLandweaveToolboxTask.h"
#include "LandweaveLib/HxUIDescriptionFile.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <utility>

class HxTemplate;

namespace LandweaveLib::Toolbox
{

/// Reads a UI description (`HxUIDescriptionFile`) and writes the user-interface plug-in's entry
/// point ("dllmain.cpp", only when the output directory has none yet) and a sample project
/// ("sample_project/<name>.weaveproj", on every run) from the templates of the template directory.
///
/// The description's "uimanager_name" names the sample project file, so a description whose name
/// would leave the output directory (a separator or "..") is refused like one that cannot be read.
/// The XML platform must be initialised (`HxXmlFile::Initialize`) before a run. Not copyable.
class HxUIGenerator : public HxLandweaveToolboxTask
{
public:
    HxUIGenerator();
    HxUIGenerator(const HxUIGenerator&) = delete;
    HxUIGenerator& operator=(const HxUIGenerator&) = delete;
    ~HxUIGenerator() override;

    /// False, with the level-4 message "Can't open UI description file " and the path, when the
    /// description cannot be read or is refused, or when an output file cannot be written (a level-4
    /// message naming it and the reason); otherwise true. Templates that are missing or cannot be
    /// expanded are passed over.
    bool operator()() override;
    std::string GetDescription() const override;

    void SetUIDescriptionFile(boost::filesystem::path file) { m_DescriptionFile = std::move(file); }
    void SetOutputDirectory(boost::filesystem::path directory) { m_OutputDirectory = std::move(directory); }
    void SetTemplateDirectory(boost::filesystem::path directory)
    {
        m_TemplateDirectory = std::move(directory);
    }

protected:
    /// Each false, with a level-4 message, when its output file cannot be written.
    [[nodiscard]] bool ProcessDllMain();
    [[nodiscard]] bool ProcessWeaveproject();
    /// Prepares the main window frame's template values; writes no file.
    void ProcessPolicyFrame();
    // Further steps of the generation; they do nothing and are not called.
    void ProcessUIManager() {}
    void ProcessPolicyContent() {}
    void ProcessModelerContent() {}
    void ProcessModelerGroupWindows() {}
    void ProcessModelerBlockWindows() {}
    void WriteAllResourceIds() {}

private:
    /// `HxTemplate::ApplyTemplate`, with a level-4 message and false when the output cannot be written.
    bool Write(const HxTemplate& values, const boost::filesystem::path& templateFile,
               const boost::filesystem::path& outputFile);

    boost::filesystem::path m_DescriptionFile;
    boost::filesystem::path m_OutputDirectory;
    boost::filesystem::path m_TemplateDirectory;
    HxUIDescriptionFile m_Description;
};

} // namespace LandweaveLib::Toolbox
