/*
 * Writes starter source files for a model project by filling in text templates from
 * m_TemplateDirectory and placing the results under m_OutputDirectory. A run checks the project
 * name, carries out the steps whose switches are on, and ends with version.xml. Each step prepares
 * its folders through PrepareStep and then sends its files through Expand. Folder problems come
 * back as a step's return value, while write failures collect in m_WriteFailed, and the run
 * succeeds only if both are clear.
 */
#include "LandweaveLib/HxLandweaveCodeGenerator.h"

#include "LandweaveLib/HxTemplate.h"

#include <boost/filesystem/operations.hpp>

#include <locale>

namespace fs = boost::filesystem;

namespace LandweaveLib::Toolbox
{

namespace
{
std::string UpperCase(const std::string& text)
{
    const std::locale locale;
    std::string upper = text;
    for (char& c : upper)
        c = std::toupper(c, locale);
    return upper;
}
} // namespace

// An empty name passes, since neither search finds anything in it. Two dots in a row are refused
// wherever they stand, so "a..b" fails while "a.b" passes.
bool IsSafePathPart(const std::string& name)
{
    // The explicit length 3 keeps the null character in the search set. Without it the string
    // would end at that character and hold only the two slashes.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos;
}

// With these defaults a run writes nothing but version.xml.
HxLandweaveCodeGenerator::HxLandweaveCodeGenerator()
    : m_GenerateModelDll(false), m_GenerateUiDll(false), m_GenerateProjectInfo(false),
      m_GenerateModelBlock(false), m_SupportTextLogging(false)
{
}

HxLandweaveCodeGenerator::~HxLandweaveCodeGenerator() = default;

std::string HxLandweaveCodeGenerator::GetDescription() const
{
    return "Generate code for Landweave model";
}

bool HxLandweaveCodeGenerator::operator()()
{
    // The project name becomes part of folder and file names in the steps below, so it is checked
    // before anything is written.
    if (!IsSafePathPart(m_ProjectName))
    {
        m_MessageSignal.emit(4, "Project name can't be used as a folder name: " + m_ProjectName);
        return false;
    }
    // Cleared on each run, so that a failure in an earlier run of the same object does not fail
    // this one.
    m_WriteFailed = false;
    bool succeeded = true;
    // A step runs only when its switch is on, and a failed step does not keep the later ones from
    // running.
    if (m_GenerateModelDll && !GenerateModelDll())
        succeeded = false;
    if (m_GenerateUiDll && !GenerateUIDll())
        succeeded = false;
    if (m_GenerateProjectInfo && !GenerateProjectInfo())
        succeeded = false;
    if (m_GenerateModelBlock && !GenerateModelBlock())
        succeeded = false;
    Expand(HxTemplate(), m_TemplateDirectory / "version.xml", m_OutputDirectory / "version.xml");
    // The steps return false only when their folders can't be prepared. A file that could not be
    // written shows up in m_WriteFailed instead.
    return succeeded && !m_WriteFailed;
}

void HxLandweaveCodeGenerator::Expand(const HxTemplate& values, const fs::path& templateFile,
                                      const fs::path& outputFile)
{
    LandweaveLib::IO::HxFileFailure failure;
    // A false result counts as a write failure only if the failure record names a file. Otherwise
    // no message goes out and m_WriteFailed keeps its value.
    if (values.ApplyTemplate(templateFile, outputFile, false, LandweaveLib::IO::Durability::Synced, &failure) ||
        failure.file.empty())
        return;
    m_WriteFailed = true;
    m_MessageSignal.emit(4, "Can't write " + outputFile.string() + ": " + failure.Describe());
}

// A null projectName expands the template with no values set, which is how the files that don't
// mention the project are handled.
void HxLandweaveCodeGenerator::ExpandWithName(const std::string* projectName, const fs::path& templateFile,
                                              const fs::path& outputFile)
{
    HxTemplate values;
    if (projectName != nullptr)
        values.SetValue("PROJECT_NAME", *projectName);
    Expand(values, templateFile, outputFile);
}

bool HxLandweaveCodeGenerator::PrepareStep(const fs::path& templateFolder, const fs::path& outputFolder,
                                           std::initializer_list<const char*> subfolders)
{
    // Tested first, so that a missing template folder leaves no empty output folder behind.
    if (!fs::is_directory(templateFolder))
    {
        m_MessageSignal.emit(4, "Can't find template directory " + templateFolder.string());
        return false;
    }
    // create_directories returns false when the folder is already there, so without the exists
    // test a second run into the same place would count as a failure.
    if (!fs::exists(outputFolder) && !fs::create_directories(outputFolder))
    {
        m_MessageSignal.emit(4, "Can't create output directory " + outputFolder.string());
        return false;
    }
    // The result is ignored because false also means that the subfolder exists already.
    for (const char* subfolder : subfolders)
        fs::create_directories(outputFolder / subfolder);
    return true;
}

bool HxLandweaveCodeGenerator::GenerateModelDll()
{
    const fs::path templates = m_TemplateDirectory / "ModelDll";
    // GenerateModelBlock writes to this same folder: for the project "Roads" both use
    // "RoadsModel". Each step prepares it, so either can run alone.
    const fs::path output = m_OutputDirectory / (m_ProjectName + "Model");
    if (!PrepareStep(templates, output, {"doc", "test_data", "unit_tests"}))
        return false;

    // Only dllexports.h gets the upper-case name, so it has its own set of values instead of going
    // through ExpandWithName.
    HxTemplate exports;
    exports.SetValue("PROJECT_NAME_UPPER_CASE", UpperCase(m_ProjectName));
    Expand(exports, templates / "dllexports.h", output / "dllexports.h");
    for (const char* file : {"dllmain.cpp", "Exception.h", "ModelFactory.h"})
        ExpandWithName(&m_ProjectName, templates / file, output / file);
    for (const char* file : {"stdafx.h", "stdafx.cpp"})
        ExpandWithName(nullptr, templates / file, output / file);
    ExpandWithName(&m_ProjectName, templates / "unit_tests/TestsMain.cpp",
                   output / "unit_tests/TestsMain.cpp");
    ExpandWithName(nullptr, templates / "unit_tests/TestImplementation.cpp",
                   output / "unit_tests/TestImplementation.cpp");

    m_MessageSignal.emit(0, "Wrote model dll scaffolding to " + output.string());
    m_MessageSignal.emit(0, "Put these files into a project called " + m_ProjectName + "Model");
    return true;
}

bool HxLandweaveCodeGenerator::GenerateUIDll()
{
    const fs::path templates = m_TemplateDirectory / "UIDll";
    const fs::path output = m_OutputDirectory / (m_ProjectName + "UIDll");
    if (!PrepareStep(templates, output, {"base", "res", "UIDescription"}))
        return false;

    HxTemplate batch;
    batch.SetValue("PROJECT_NAME_UPPER_CASE", UpperCase(m_ProjectName));
    Expand(batch, templates / "make_ui.bat", output / "make_ui.bat");
    for (const char* file : {"resource.h", "stdafx.h", "stdafx.cpp"})
        ExpandWithName(nullptr, templates / file, output / file);
    // These files are renamed on the way out: for "Roads", uimanager.h becomes RoadsUIManager.h.
    ExpandWithName(&m_ProjectName, templates / "uimanager.h", output / (m_ProjectName + "UIManager.h"));
    ExpandWithName(&m_ProjectName, templates / "uimanager.cpp", output / (m_ProjectName + "UIManager.cpp"));
    ExpandWithName(&m_ProjectName, templates / "UIDescription/UIDescription.xml",
                   output / "UIDescription" / (m_ProjectName + "UIDescription.xml"));

    m_MessageSignal.emit(0, "Wrote UI dll scaffolding to " + output.string());
    m_MessageSignal.emit(0, "Put these file into a project called " + m_ProjectName + "UI");
    return true;
}

bool HxLandweaveCodeGenerator::GenerateProjectInfo()
{
    const fs::path templates = m_TemplateDirectory / "ProjectInfo";
    const fs::path output = m_OutputDirectory / "ProjectInfo";
    if (!PrepareStep(templates, output, {}))
        return false;

    for (const char* file : {"about_box_text.txt", "stdafx.h", "stdafx.cpp"})
        ExpandWithName(nullptr, templates / file, output / file);
    ExpandWithName(&m_ProjectName, templates / "ProjectInfo.cpp", output / "ProjectInfo.cpp");

    m_MessageSignal.emit(0, "Wrote ProjectInfo scaffolding to " + output.string());
    m_MessageSignal.emit(0, "Put these file into a project called ProjectInfo");
    return true;
}

bool HxLandweaveCodeGenerator::GenerateModelBlock()
{
    const fs::path templates = m_TemplateDirectory / "ModelBlock";
    const fs::path output = m_OutputDirectory / (m_ProjectName + "Model");
    if (!PrepareStep(templates, output, {}))
        return false;

    // For "Roads" the loop writes RoadsModelBlock.h and RoadsModelBlock.cpp, both from the same
    // values.
    const std::string blockName = m_ProjectName + "ModelBlock";
    for (const char* extension : {".h", ".cpp"})
    {
        HxTemplate values;
        // The section and its value go together: with an empty namespace neither is set.
        if (!m_Namespace.empty())
        {
            values.ShowSection("USE_NAMESPACE");
            values.SetValue("NAMESPACE", m_Namespace);
        }
        if (m_SupportTextLogging)
            values.ShowSection("SUPPORT_TEXT_LOGGING");
        if (!m_ClassPrefix.empty())
            values.SetValue("CLASS_PREFIX", m_ClassPrefix);
        values.SetValue("MODEL_BLOCK_NAME", blockName);
        values.SetValue("MODEL_BLOCK_BASE_CLASS", m_ModelBlockBaseClass);
        values.SetValue("CALCULATION_INTERVAL", m_CalculationInterval);
        Expand(values, templates / (std::string("ModelBlock") + extension), output / (blockName + extension));
    }

    m_MessageSignal.emit(0, "Wrote model block to " + output.string());
    return true;
}

} // namespace LandweaveLib::Toolbox
