// A product library without "Init": the program must refuse to start with it.
extern "C" __attribute__((visibility("default"))) const char* GetApplicationTitle()
{
    return "No Init";
}
