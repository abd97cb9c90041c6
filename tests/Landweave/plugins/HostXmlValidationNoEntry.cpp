// A validation library that lacks three of its four entry points.
extern "C" __attribute__((visibility("default"))) void* CreateXmlValidation()
{
    static int instance = 0;
    return &instance;
}
