// A plug-in that lacks the export "GetMbbTypeNames".

class HxModelBlock;

extern "C" __attribute__((visibility("default"))) HxModelBlock* CreateMbb(const char*, const char*)
{
    return nullptr;
}
