/*
 * Fills the table of callbacks through which the host reaches the program's surroundings.
 * SystemHostParts sets the entries that need no window toolkit, and DesktopHostParts starts from
 * that table and adds the frame, the dialogs, the file filters and the command line. The lambdas
 * do their work when they are called, not while the table is built.
 */
#include "HxDesktopParts.h"

#include "HxHostDialogs.h"
#include "HxMainFrame.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"


HxHostParts SystemHostParts()
{
    HxHostParts parts;
    parts.programFolder = []
    {
        return StdAppExecutableDir();
    };
    parts.loadLanguageResources = []
    {
        HxResourceManager& resources = HxResourceManagerSingleton::Instance();
        resources.SetBaseName("veviv");
        return resources.SetLanguage("EN");
    };
    parts.initialiseXml = [](std::string& error)
    {
        return LandweaveLib::IO::HxXmlFile::Initialize(error);
    };
    parts.terminateXml = []
    {
        LandweaveLib::IO::HxXmlFile::Shutdown();
    };
    parts.initialiseDrivers = []
    {
        LandweaveLib::MapData::HxSupportedDrivers::Init();
    };
    parts.destroyDrivers = []
    {
        LandweaveLib::MapData::HxSupportedDrivers::Destroy();
    };
    parts.rasterMapFileFilters = []
    {
        const auto& drivers = LandweaveLib::MapData::HxSupportedDrivers::Instance();
        // The filter for false comes first and the one for true second; code that unpacks the pair
        // relies on this order.
        return std::make_pair(drivers.GetFileFilter(false), drivers.GetFileFilter(true));
    };
    parts.registerMainWindow = [](LandweaveLib::HxHostWindow& window)
    {
        HxPostLandweaveMessage::SetMainWindow(window);
    };
    parts.resetMainWindow = []
    {
        HxPostLandweaveMessage::ResetMainWindow();
    };
    parts.debugOutput = [](const std::string& line)
    {
        LandweaveLib::OutputDebugText(line);
    };
    return parts;
}

HxHostParts DesktopHostParts(const std::string& commandLine)
{
    HxHostParts parts = SystemHostParts();
    parts.createFrame = [](HxLandweaveHost& host) -> HxHostFrame*
    {
        return new HxMainFrame(host);
    };
    parts.destroyFrame = [](HxHostFrame& frame)
    {
        // The cast holds because createFrame above makes an HxMainFrame; a change of the frame's
        // type must be made in both. The frame is ended with Destroy, not delete.
        static_cast<HxMainFrame&>(frame).Destroy();
    };
    parts.showAboutBox = [](HxHostFrame* frame)
    {
        HxAboutBox box(frame != nullptr ? frame->GetWxFrame() : nullptr);
        HxHostDialogs::ShowModal(box);
    };
    parts.askAssociation = [](const std::string& title)
    {
        HxAssociateWeaveprojDlg question(LandweaveMFCUISDK::DialogParent(), title);
        HxAssociationAnswer answer;
        answer.associate = HxHostDialogs::ShowModal(question) == wxID_OK;
        // Read after the dialog has closed and whatever button closed it, so a refusal can also
        // carry the wish not to be asked again.
        answer.dontAskAgain = question.GetDontAskAgain();
        return answer;
    };
    parts.setRasterMapFileFilters = [](const std::string& read, const std::string& write)
    {
        LandweaveMFCUISDK::Controls::HxFileBrowseCtrl::SetRasterMapFileFilters(read, write);
    };
    // Captured by copy, as the parameter is a reference that may be gone when the host asks.
    parts.commandLine = [commandLine]
    {
        return commandLine;
    };
    return parts;
}
