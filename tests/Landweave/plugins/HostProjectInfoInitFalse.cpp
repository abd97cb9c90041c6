// A product library whose "Init" declines: the program must refuse to start with it.
extern "C" __attribute__((visibility("default"))) bool Init()
{
    return false;
}

extern "C" __attribute__((visibility("default"))) const char* GetApplicationTitle()
{
    return "Init False";
}
