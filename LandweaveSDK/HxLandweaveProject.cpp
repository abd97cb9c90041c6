#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFolderWriterLock.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMapType.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveLib/HxXmlReadFailure.h"
#include "LandweaveSDK/HxLandweaveProjectValidation.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxUserInterface.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <boost/filesystem/path.hpp>
#include <sigc++/functors/mem_fun.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxXmlFile;
using LandweaveSDK::XMLValueIO::AppendChildElement;
using LandweaveSDK::XMLValueIO::AppendText;
using xercesc::DOMElement;

namespace
{
// The source unit named in the errors of the project file.
const char* const ProjectSourceFile = "LandweaveProject";

[[noreturn]] void ThrowProjectError(int line, int code, const std::string& text)
{
    throw HxLandweaveLibException(ProjectSourceFile, line, code, text);
}

[[noreturn]] void FailMissing(int line, const std::string& path)
{
    ThrowProjectError(line, 1004, "Missing XML element '" + path + "'.");
}

/// Whether a new file can be made beside `path`, or beside the file that it names when it is a link:
/// makes a temporary file there and removes it again, so that neither the target nor the folder
/// changes. When it cannot, `failure` names the file that could not be made and the reason.
bool CanCreateFileBeside(const std::string& path, LandweaveLib::IO::HxFileFailure& failure)
{
    const std::string probe =
        LandweaveLib::IO::TemporarySiblingName(LandweaveLib::IO::ReplacementTarget(path).value_or(path));
    std::FILE* file = std::fopen(probe.c_str(), "wx");
    if (file == nullptr)
    {
        failure = LandweaveLib::IO::HxFileFailure{"create file", probe, errno};
        return false;
    }
    std::fclose(file);
    std::remove(probe.c_str());
    return true;
}

/// The folder in which a save of `path` makes its temporary file: that of the file a link there names.
std::string SavingFolder(const std::string& path)
{
    return boost::filesystem::path(LandweaveLib::IO::ReplacementTarget(path).value_or(path))
        .parent_path()
        .string();
}

/// Writes `value` into `element` as `read`, the text it was read from, while that text names the
/// same place from the folder of the element's document; otherwise as `HxFileName` writes it, the
/// document's own folder as ".".
bool WriteAsRead(DOMElement* element, const HxFileName& value, const std::string& read, bool folder)
{
    if (element == nullptr)
        return false;
    const HxFileName documentFolder =
        HxFileName::FromLocalName(LandweaveLib::File::GetDocumentFolder(element));
    if (!read.empty() && HxFileName::FromLocalName(documentFolder.GetFullPath(read, false)) == value)
        return AppendText(element, read);
    if (folder && !value.IsNoFile() && value == documentFolder)
        return AppendText(element, ".");
    return value.OnWrite(element);
}
} // namespace

HxLandweaveProject::HxLandweaveProject(HxSimulationEngine* engine, HxUserInterface* userInterface,
                                       HxLandweaveProjectValidation* validation)
    : m_Initialised(false), m_Modified(false), m_SimulationEngine(nullptr), m_UserInterface(userInterface),
      m_Validation(validation), m_UIManager(nullptr)
{
    SetSimulationEngine(engine);
}

HxLandweaveProject::~HxLandweaveProject()
{
    // The model goes first: the user interface's library may hold slots on its ports, and deleting
    // the user interface unloads that library.
    m_ModelController.Clear();
    delete m_Validation;
    delete m_UserInterface;
    delete m_SimulationEngine;
}

void HxLandweaveProject::SetSimulationEngine(HxSimulationEngine* engine)
{
    if (engine == m_SimulationEngine)
        return;
    delete m_SimulationEngine;
    m_SimulationEngine = engine;
    if (engine == nullptr)
        return;
    m_ModelController.m_ModelConnected.connect(sigc::mem_fun(*engine, &HxSimulationEngine::OnModelConnected));
    m_ModelController.m_ModelBlockNeedsUpdate.connect(
        sigc::mem_fun(*engine, &HxSimulationEngine::OnModelBlockNeedsUpdate));
}

void HxLandweaveProject::SetUserInterface(HxUserInterface* userInterface)
{
    if (userInterface == m_UserInterface)
        return;
    delete m_UserInterface;
    m_UserInterface = userInterface;
}

void HxLandweaveProject::SetValidation(HxLandweaveProjectValidation* validation)
{
    if (validation == m_Validation)
        return;
    delete m_Validation;
    m_Validation = validation;
}

void HxLandweaveProject::OpenFile(const HxFileName& file)
{
    HxSimulationEngine& engine = RequireEngine();
    if (m_Validation != nullptr)
        m_Validation->Validate(file);

    HxXmlFile xml;
    std::string error;
    if (!xml.OpenFile(file, &error))
        ThrowProjectError(__LINE__, 1003, error);
    const DOMElement* root = xml.GetRoot();

    ReadApplicationSettings(FindChildElement(root, "applicationSettings"), file);

    const DOMElement* model = FindChildElement(root, "model");
    const DOMElement* modelSettings = FindChildElement(model, "modelSettings");
    // The message names the element that failed, its text and why.
    LandweaveLib::XML::ClearXmlReadFailure();
    if (modelSettings == nullptr)
        LandweaveLib::XML::NoteMissingXmlElement(model != nullptr ? model : root,
                                                 model != nullptr ? "modelSettings" : "model");
    if (modelSettings == nullptr || !engine.ReadSimulationTime(modelSettings))
        ThrowProjectError(
            __LINE__, 1004,
            LandweaveLib::XML::WithXmlReadFailure("Error in XML element 'model/modelSettings'.", root));
    // Absent or unreadable means off, whatever an earlier project switched on.
    bool largeMaps = false;
    if (const DOMElement* element = FindChildElement(modelSettings, "SupportLargeRasterMaps"))
        ::OnRead(element, largeMaps);
    EnableLargeMapSupport(largeMaps);

    m_ModelController.OnRead(model);

    if (m_UserInterface != nullptr)
    {
        m_UserInterface->OpenFile(m_UIDllFileName.c_str());
        if (!m_UserInterface->OnRead(FindChildElement(root, "GuiSettings")))
        {
            m_UserInterface->CloseFile();
            ThrowProjectError(__LINE__, 1004, "Invalid XML found inside 'GuiSettings' element.");
        }
    }

    m_FileName = file;
    m_Modified = false;
}

void HxLandweaveProject::ReadApplicationSettings(const DOMElement* settings, const HxFileName& file)
{
    std::string text;

    const DOMElement* element = FindChildElement(settings, "InterfaceDllFile");
    if (element == nullptr)
        FailMissing(__LINE__, "applicationSettings/InterfaceDllFile");
    GetElementText(element, m_UIDllFileName);

    element = FindChildElement(settings, "LegendsDirectory");
    if (element == nullptr)
        FailMissing(__LINE__, "applicationSettings/LegendsDirectory");
    GetElementText(element, text);
    m_LegendsDirectoryText = text;
    const std::string legends = file.GetFullPath(text, true);
    if (!SetLegendsDirectory(boost::filesystem::path(legends)))
        ThrowProjectError(__LINE__, 5, legends);

    element = FindChildElement(settings, "LogFile");
    if (element == nullptr || !m_LogFile.OnRead(element))
        FailMissing(__LINE__, "applicationSettings/LogFile");
    GetElementText(element, m_LogFileText);

    element = FindChildElement(settings, "AnimationDirectory");
    if (element == nullptr)
        FailMissing(__LINE__, "applicationSettings/AnimationDirectory");
    GetElementText(element, m_AnimationDirectoryText);
    SetAnimationDirectory(boost::filesystem::path(file.GetFullPath(m_AnimationDirectoryText, true)));

    element = FindChildElement(settings, "SimulationPauses");
    if (element == nullptr)
        FailMissing(__LINE__, "applicationSettings/SimulationPauses");
    m_Pauses.clear();
    if (!::OnRead(element, m_Pauses))
        FailMissing(__LINE__, "applicationSettings/SimulationPauses");
    // A special time ("not-a-date-time", "+infinity", "-infinity") is no time a run can stop at; it
    // fails as a text that does not read, keeping the pauses before it.
    const auto special =
        std::find_if(m_Pauses.begin(), m_Pauses.end(), [](const ptime& pause) { return pause.is_special(); });
    if (special != m_Pauses.end())
    {
        m_Pauses.erase(special, m_Pauses.end());
        FailMissing(__LINE__, "applicationSettings/SimulationPauses");
    }
    if (m_Pauses.empty())
        ThrowProjectError(__LINE__, 1006,
                          "No end time specified. Specify at least one pause to have an end time.");
    // The last one listed, which need not be the latest.
    RequireEngine().SetSimulationEndTime(m_Pauses.back());

    element = FindChildElement(settings, "Version");
    if (element != nullptr)
        GetElementText(element, m_ProjectVersion);
}

void HxLandweaveProject::SaveFile(const HxFileName& file)
{
    HxSimulationEngine& engine = RequireEngine();
    if (file.IsNoFile())
        ThrowProjectError(__LINE__, 3, file.GetDisplayName());
    // A save killed before its rename left its temporary file beside the project file; it goes with
    // the next save that no other save of any process is writing beside at the moment.
    const std::string native = file.GetNative();
    const LandweaveLib::IO::HxFolderWriterLock writers(SavingFolder(native), [&native]
                                                       { LandweaveLib::IO::RemoveStaleTemporaries(native); });
    LandweaveLib::IO::HxFileFailure failure;
    if (!CanCreateFileBeside(file.GetNative(), failure))
    {
        HxLandweaveLibException error(ProjectSourceFile, __LINE__, 3, failure.file);
        error.m_Message = "Cannot create file '" + LandweaveLib::EscapeControlCharacters(failure.file) +
                          "': " + failure.Reason() + ".";
        throw error;
    }

    HxXmlFile xml;
    DOMElement* root = xml.NewFile(file, "LandweaveSimulation", "") ? xml.GetRoot() : nullptr;
    if (root == nullptr)
        ThrowProjectError(__LINE__, 1007, "Error while creating XML data.");

    // Every part is written even after one failed, so that all their errors are reported.
    bool ok = WriteApplicationSettings(AppendChildElement(root, "applicationSettings"));
    DOMElement* guiSettings = AppendChildElement(root, "GuiSettings");
    if (m_UserInterface != nullptr)
        ok = m_UserInterface->OnWrite(guiSettings) && ok;
    DOMElement* model = AppendChildElement(root, "model");
    DOMElement* modelSettings = AppendChildElement(model, "modelSettings");
    ok = engine.WriteSimulationTime(modelSettings) && ok;
    ok = ::OnWrite(AppendChildElement(modelSettings, "SupportLargeRasterMaps"), IsLargeMapSupportEnabled()) &&
         ok;
    if (!ok)
        ThrowProjectError(__LINE__, 1007, "Error while creating XML data.");

    m_ModelController.OnWrite(model);

    // Written beside the target and renamed over it: a failure leaves the old file as it was.
    if (!xml.SaveFile(file))
        ThrowProjectError(__LINE__, 1008, "Cannot write XML file. " + xml.GetSaveError());

    m_FileName = file;
    m_Modified = false;
}

bool HxLandweaveProject::WriteApplicationSettings(DOMElement* settings) const
{
    bool ok = AppendText(AppendChildElement(settings, "InterfaceDllFile"), m_UIDllFileName);
    ok = WriteAsRead(AppendChildElement(settings, "LegendsDirectory"), HxFileName(m_LegendsDirectory),
                     m_LegendsDirectoryText, true) &&
         ok;
    ok = WriteAsRead(AppendChildElement(settings, "LogFile"), m_LogFile, m_LogFileText, false) && ok;
    ok = WriteAsRead(AppendChildElement(settings, "AnimationDirectory"), HxFileName(m_AnimationDirectory),
                     m_AnimationDirectoryText, true) &&
         ok;
    ok = ::OnWrite(AppendChildElement(settings, "SimulationPauses"), m_Pauses) && ok;
    if (!m_ProjectVersion.empty())
        ok = AppendText(AppendChildElement(settings, "Version"), m_ProjectVersion) && ok;
    return ok;
}

bool HxLandweaveProject::SaveActiveSubScenario(int parameterGroup)
{
    return WriteScenario(false, parameterGroup);
}

bool HxLandweaveProject::SaveMasterScenario(int masterScenario)
{
    return WriteScenario(true, masterScenario);
}

bool HxLandweaveProject::WriteScenario(bool master, int index)
{
    // Works on the stored file alone: unsaved changes of the document stay out of it.
    try
    {
        if (m_FileName.IsNoFile())
            return false;
        HxXmlFile xml;
        if (!xml.OpenFile(m_FileName, nullptr))
            return false;
        DOMElement* scenarios = FindChildElement(FindChildElement(xml.GetRoot(), "model"), "scenarios");
        if (scenarios == nullptr)
            return false;
        const HxScenarioManager& manager = m_ModelController.GetScenarioManager();
        const bool written = master ? manager.WriteMasterScenario(scenarios, index)
                                    : manager.WriteActiveSubScenario(scenarios, index);
        const std::string native = m_FileName.GetNative();
        const LandweaveLib::IO::HxFolderWriterLock writers(
            SavingFolder(native), [&native] { LandweaveLib::IO::RemoveStaleTemporaries(native); });
        return written && xml.SaveFile(m_FileName);
    }
    catch (...)
    {
        return false;
    }
}

void HxLandweaveProject::Clear()
{
    m_UIManager = nullptr;
    if (m_SimulationEngine != nullptr)
        m_SimulationEngine->Clear();
    // The user interface's library is unloaded only after the model is gone: the library's slots
    // on the blocks' ports are destroyed with the ports, and that needs the library's code.
    m_ModelController.Clear();
    if (m_UserInterface != nullptr)
        m_UserInterface->CloseFile();
    m_Initialised.store(false, std::memory_order_release);
    m_Modified = false;
    m_FileName = HxFileName();
    m_LogFile = HxFileName();
    m_UIDllFileName.clear();
    m_ProjectVersion.clear();
    m_LegendsDirectory.clear();
    m_AnimationDirectory.clear();
    m_LegendsDirectoryText.clear();
    m_LogFileText.clear();
    m_AnimationDirectoryText.clear();
}

void HxLandweaveProject::Initialise()
{
    HxSimulationEngine& engine = RequireEngine();
    const ptime startTime = engine.GetSimulationStartTime();
    m_ModelController.PostOnRead(startTime);
    engine.Resize(m_ModelController.m_Progress, std::vector<HxElementaryModelBlock*>());
    m_ModelController.RegisterMaps();
    m_Initialised.store(true, std::memory_order_release);
}

bool HxLandweaveProject::CreateUI(wxMDIParentFrame& mainFrame, HxSettings* settings)
{
    m_UIManager = GetUserInterface().Construct(mainFrame, m_ModelController, settings);
    return m_UIManager != nullptr;
}

void HxLandweaveProject::DestroyUI()
{
    if (m_UserInterface != nullptr)
        m_UserInterface->Destruct();
}

bool HxLandweaveProject::IsModified() const
{
    return m_Modified || m_ModelController.IsUserInterfaceModified();
}

bool HxLandweaveProject::SetLegendsDirectory(const boost::filesystem::path& directory)
{
    m_LegendsDirectory = directory;
    try
    {
        HxMapLegend::SetLegendsDir(directory.string());
        return true;
    }
    catch (...)
    {
        return false;
    }
}

HxSimulationEngine& HxLandweaveProject::GetSimulationEngine()
{
    return RequireEngine();
}

const HxSimulationEngine& HxLandweaveProject::GetSimulationEngine() const
{
    return RequireEngine();
}

HxUserInterface& HxLandweaveProject::GetUserInterface()
{
    if (m_UserInterface == nullptr)
        throw std::logic_error("The project has no user interface.");
    return *m_UserInterface;
}

HxSimulationEngine& HxLandweaveProject::RequireEngine() const
{
    if (m_SimulationEngine == nullptr)
        throw std::logic_error("The project has no simulation engine.");
    return *m_SimulationEngine;
}

void HxLandweaveProject::EnableLargeMapSupport(bool on)
{
    LandweaveLib::MapData::g_RasterMapDefaultType =
        on ? LandweaveLib::MapData::ETiled : LandweaveLib::MapData::EInMemory;
}

bool HxLandweaveProject::IsLargeMapSupportEnabled() const
{
    return LandweaveLib::MapData::g_RasterMapDefaultType == LandweaveLib::MapData::ETiled;
}
