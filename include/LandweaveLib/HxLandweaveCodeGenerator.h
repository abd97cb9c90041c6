#pragma once

#include "LandweaveLib/HxLandweaveToolboxTask.h"

#include <boost/filesystem/path.hpp>

#include <initializer_list>
#include <string>
#include <utility>

class HxTemplate;

namespace LandweaveLib::Toolbox
{

/// Writes the source scaffolding of a new model product from folders of text templates below the
/// template directory: the model plug-in ("ModelDll"), its user-interface plug-in ("UIDll"), the
/// product library ("ProjectInfo") and one model-block class ("ModelBlock"), each into its folder
/// below the output directory, and then "version.xml".
///
/// The project name names output folders and files, so a name that would leave the output
/// directory (one with a separator or "..") is refused before anything is written. The class
/// prefix, namespace, block base class and calculation interval are only template values.
class HxLandweaveCodeGenerator : public HxLandweaveToolboxTask
{
public:
    HxLandweaveCodeGenerator();
    HxLandweaveCodeGenerator(const HxLandweaveCodeGenerator&) = default;
    HxLandweaveCodeGenerator& operator=(const HxLandweaveCodeGenerator&) = default;
    ~HxLandweaveCodeGenerator() override;

    /// Runs every selected step, also after one failed; true when all of them succeeded (also when
    /// none is selected). "version.xml" is expanded whatever the steps gave, unless the project name
    /// is refused (level 4, false, nothing written).
    bool operator()() override;
    std::string GetDescription() const override;

    void SetOutputDirectory(boost::filesystem::path directory) { m_OutputDirectory = std::move(directory); }
    void SetTemplateDirectory(boost::filesystem::path directory)
    {
        m_TemplateDirectory = std::move(directory);
    }
    void SetProjectName(std::string name) { m_ProjectName = std::move(name); }
    void SetClassPrefix(std::string prefix) { m_ClassPrefix = std::move(prefix); }
    void SetNamespace(std::string name) { m_Namespace = std::move(name); }
    void SetGenerateModelDll(bool generate) { m_GenerateModelDll = generate; }
    void SetGenerateUiDll(bool generate) { m_GenerateUiDll = generate; }
    void SetGenerateProjectInfo(bool generate) { m_GenerateProjectInfo = generate; }
    void SetGenerateModelBlock(bool generate) { m_GenerateModelBlock = generate; }
    /// Kept and copied, but the block's class and file names come from the project name.
    void SetModelBlockName(std::string name) { m_ModelBlockName = std::move(name); }
    void SetModelBlockBaseClass(std::string name) { m_ModelBlockBaseClass = std::move(name); }
    void SetModelBlockCalculationInterval(std::string interval)
    {
        m_CalculationInterval = std::move(interval);
    }
    void SetSupportTextLogging(bool support) { m_SupportTextLogging = support; }

protected:
    bool GenerateModelDll();
    bool GenerateUIDll();
    bool GenerateProjectInfo();
    bool GenerateModelBlock();

private:
    /// Checks the template folder and makes the output folder and its subfolders; false with a level-4
    /// message when either folder is not there.
    bool PrepareStep(const boost::filesystem::path& templateFolder,
                     const boost::filesystem::path& outputFolder,
                     std::initializer_list<const char*> subfolders);
    /// Expands one template file of a step with its own dictionary. A template that is missing or
    /// cannot be expanded is passed over; an output that cannot be written gets a level-4 message
    /// with the reason and makes the run answer false.
    void Expand(const HxTemplate& values, const boost::filesystem::path& templateFile,
                const boost::filesystem::path& outputFile);
    /// `Expand` with a dictionary holding `PROJECT_NAME` or nothing.
    void ExpandWithName(const std::string* projectName, const boost::filesystem::path& templateFile,
                        const boost::filesystem::path& outputFile);

    boost::filesystem::path m_OutputDirectory;
    boost::filesystem::path m_TemplateDirectory;
    std::string m_ProjectName;
    std::string m_ClassPrefix;
    std::string m_Namespace;
    bool m_GenerateModelDll;
    bool m_GenerateUiDll;
    bool m_GenerateProjectInfo;
    bool m_GenerateModelBlock;
    std::string m_ModelBlockName;
    std::string m_ModelBlockBaseClass;
    std::string m_CalculationInterval;
    bool m_SupportTextLogging;
    /// Set by `Expand` when an output could not be written during the current run.
    bool m_WriteFailed = false;
};

/// Whether `name` can stand in a path part below a chosen folder without leaving it: no '/', no
/// '\\' (a separator where the files may go later), no NUL character and no "..". The empty name
/// passes.
bool IsSafePathPart(const std::string& name);

} // namespace LandweaveLib::Toolbox
