/*
 * Generates source and project files by filling templates with values from an XML description. The
 * call operator must read the description first, as its name goes into the templates and into an
 * output path, and must create the folders before anything is written to them. The steps that
 * produce files go through `Write`, which reports a failure through the message signal and answers
 * false.
 */
#include "LandweaveLib/HxUIGenerator.h"

#include "LandweaveLib/HxLandweaveCodeGenerator.h"
#include "LandweaveLib/HxTemplate.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace LandweaveLib::Toolbox
{

HxUIGenerator::HxUIGenerator() = default;
HxUIGenerator::~HxUIGenerator() = default;

std::string HxUIGenerator::GetDescription() const
{
    return "Generate UI code from XML description";
}

bool HxUIGenerator::operator()()
{
    // The name becomes part of an output file name: one that would leave the output directory is
    // refused like a description that cannot be read.
    if (!m_Description.OpenFile(LandweaveLib::File::HxFileName(m_DescriptionFile.string())) ||
        !IsSafePathPart(m_Description.GetName()))
    {
        m_MessageSignal.emit(4, "Can't open UI description file " + m_DescriptionFile.string());
        return false;
    }
    // These overloads throw when a folder cannot be created, so that failure leaves as an
    // exception and not as false. A folder that already exists is no error.
    fs::create_directories(m_OutputDirectory / "base");
    fs::create_directories(m_OutputDirectory / "sample_project");
    bool written = ProcessDllMain();
    // The call stands left of `&&` so that the project file is attempted even when the first step
    // failed; the other way round it would be skipped.
    written = ProcessWeaveproject() && written;
    if (!m_Description.GetPolicyUI().IsEmpty())
        ProcessPolicyFrame();
    return written;
}

bool HxUIGenerator::Write(const HxTemplate& values, const fs::path& templateFile, const fs::path& outputFile)
{
    LandweaveLib::IO::HxFileFailure failure;
    // False from the template alone is not treated as a failure: it is reported only when
    // `failure` also names a file.
    if (values.ApplyTemplate(templateFile, outputFile, false, LandweaveLib::IO::Durability::Synced, &failure) ||
        failure.file.empty())
        return true;
    m_MessageSignal.emit(4, "Can't write " + outputFile.string() + ": " + failure.Describe());
    return false;
}

bool HxUIGenerator::ProcessDllMain()
{
    // An existing file is kept and counts as success, so changes made to it by hand survive the
    // next run.
    const fs::path output = m_OutputDirectory / "dllmain.cpp";
    if (fs::exists(output))
        return true;
    HxTemplate values;
    values.SetValue("PROJECT_NAME", m_Description.GetName());
    return Write(values, m_TemplateDirectory / "dllmain.cpp", output);
}

bool HxUIGenerator::ProcessWeaveproject()
{
    HxTemplate values;
    values.SetValue("UIMANAGER_NAME", m_Description.GetName());
    // The description's name becomes the file name here: "Sample" gives
    // sample_project/Sample.weaveproj. This is why the name is checked before any step runs.
    return Write(values, m_TemplateDirectory / "weaveproject.weaveproj",
                 m_OutputDirectory / "sample_project" / (m_Description.GetName() + ".weaveproj"));
}

void HxUIGenerator::ProcessPolicyFrame()
{
    const std::string word = "MainWindow";
    HxTemplate values;
    HxTemplate* frame = values.CreateSubTemplate("main_window_frame");
    frame->SetValue("HEADER_FILE_NAME", word + ".h");
    frame->SetValue("BASE_HEADER_FILE_NAME", word + "Base.h");
    frame->SetValue("IMPL_FILE_NAME", word + ".cpp");
    frame->SetValue("BASE_IMPL_FILE_NAME", word + "Base.cpp");
    frame->SetValue("CLASS_NAME", "Hx" + word);
    frame->SetValue("BASE_CLASS_NAME", "Hx" + word + "Base");
    // Spaces in a title become underscores, so "Policy Data" gives the NAME "Policy_Data"; other
    // characters are kept.
    for (const auto& group : m_Description.GetPolicyUI().pageGroups)
        frame->CreateSubTemplate("PAGE_GROUP")
            ->SetValue("NAME", boost::algorithm::replace_all_copy(group.title, " ", "_"));
}

} // namespace LandweaveLib::Toolbox
