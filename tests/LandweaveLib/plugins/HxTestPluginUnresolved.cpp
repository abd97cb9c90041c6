// A plug-in that needs a function nobody defines: loading it must fail at once.

extern "C" int LandweaveTestFunctionNobodyDefines();

extern "C" __attribute__((visibility("default"))) int LandweaveTestAnswer()
{
    return LandweaveTestFunctionNobodyDefines();
}
