// A product library that declines to upgrade every project file: the host must open nothing.

namespace LandweaveLib::File
{
class HxFileName;
}

extern "C" __attribute__((visibility("default"))) bool Init()
{
    return true;
}

extern "C" __attribute__((visibility("default"))) bool UpgradeProject(const LandweaveLib::File::HxFileName*)
{
    return false;
}
