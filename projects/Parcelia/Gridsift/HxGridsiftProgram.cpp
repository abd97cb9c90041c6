#include "HxGridsiftProgram.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveMFCUISDK/HxBrowsePresenter.h"

#include <exception>
#include <string>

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
        // The raster file layer is loaded here: an installation without it reads no map.
        try
        {
            parts.initialiseDrivers();
        }
        catch (const std::exception& e)
        {
            LandweaveLib::UI::ShowMessageBox(std::string(e.what()) + "\nExiting.", std::string(),
                                             LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
            code = 1;
        }
        if (code == 0)
        {
            const auto filters = parts.rasterMapFileFilters();
            LandweaveMFCUISDK::Controls::HxFileBrowsePresenter::SetRasterMapFileFilters(filters.first,
                                                                                        filters.second);
            parts.showDialog();
        }
    }
    parts.destroyDrivers();
    parts.terminateXml();
    return code;
}

} // namespace Gridsift
