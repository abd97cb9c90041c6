// Holds one line of template text, not C++: a file name and a bracketed PROJECT_NAME marker.
TestImplementation.cpp [{{PROJECT_NAME}}]
