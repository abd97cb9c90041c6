#include "HxGridsiftProgram.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveMFCUISDK/HxBrowsePresenter.h"


namespace Gridsift
{

HxGridsiftParts SystemGridsiftParts()
{
    HxGridsiftParts parts;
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
        return std::make_pair(drivers.GetFileFilter(false), drivers.GetFileFilter(true));
    };
    return parts;
}

int RunGridsift(const HxGridsiftParts& parts)
{
    int code = 0;
    std::string error;
    if (!parts.initialiseXml(error))
    {
        LandweaveLib::UI::ShowMessageBox("Error during Xerces-c initialisation.\nException message: " + error,
                                         std::string(),
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
        code = 1;
    }
    else
    {
        parts.initialiseDrivers();
        const auto filters = parts.rasterMapFileFilters();
        LandweaveMFCUISDK::Controls::HxFileBrowsePresenter::SetRasterMapFileFilters(filters.first,
                                                                                    filters.second);
        parts.showDialog();
    }
    parts.destroyDrivers();
    parts.terminateXml();
    return code;
}

} // namespace Gridsift
