#pragma once

// The four functions of the validation library ("XmlValidation.so" beside the program), all with C
// linkage. Paths are wide texts. The answer of "ValidateXmlFileW" is a zero-terminated UTF-8 text
// owned by the handle: valid until the next call with that handle or its release; empty when the
// file is valid, otherwise the first error as "line L, column C: message".

extern "C"
{
    typedef void* (*HxCreateXmlValidationFunction)();
    typedef void (*HxReleaseXmlValidationFunction)(void* handle);
    typedef void (*HxSetXsdFileNameFunction)(void* handle, const wchar_t* schemaFile);
    typedef const char* (*HxValidateXmlFileFunction)(void* handle, const wchar_t* xmlFile);
}
