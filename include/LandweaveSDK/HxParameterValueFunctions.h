#pragma once

// What the typed variable, parameter, memento and port templates do with a value that depends on its
// type, as free functions overloaded by value type:
//   CompareParameterValues(a, b)            whether two values are the same;
//   CopyParameterValue(target, source)      takes another variable's value over;
//   GetExternalFileNames(value)             the files that hold the value, with descriptions;
//   SetExternalFileNames(files, value)      offers the value new files; answers whether it took them.
// This header has the versions for ordinary values (numbers, texts, file names, records) and for lists
// of any item type. A value type with rules of its own supplies overloads in its own namespace, where
// argument-dependent lookup finds them wherever they are declared; overloads in the global namespace
// for a type of another namespace are seen only when they are declared before this header.
//
// Header-only: compiled into every plug-in that declares variables.

#include "LandweaveLib/HxFileNameCollection.h"

#include <cstddef>
#include <string>
#include <vector>

/// Equal values; a NaN is equal to nothing. Two file names compare as file names.
template <class T> bool CompareParameterValues(const T& a, const T& b)
{
    return a == b;
}

/// The target becomes a deep copy of the source.
template <class T> void CopyParameterValue(T& target, const T& source)
{
    target = source;
}

/// An ordinary value lives in no file of its own; a file-name value does not report its own file.
template <class T> LandweaveLib::File::HxFileNameCollection GetExternalFileNames(const T&)
{
    return LandweaveLib::File::HxFileNameCollection();
}

/// An ordinary value takes no files.
template <class T> bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection&, T&)
{
    return false;
}

/// Flags hold no files; they are copied by assignment.
inline bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection&, std::vector<bool>&)
{
    return false;
}

inline void CopyParameterValue(std::vector<bool>& target, const std::vector<bool>& source)
{
    target = source;
}

/// Same length and, position by position, the same item by the item type's rule.
template <class E> bool CompareParameterValues(const std::vector<E>& a, const std::vector<E>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (!CompareParameterValues(a[i], b[i]))
            return false;
    }
    return true;
}

/// The target takes the source's length; the items they share are copied by the item type's rule, the
/// further items of the source are copy-constructed.
template <class E> void CopyParameterValue(std::vector<E>& target, const std::vector<E>& source)
{
    if (&target == &source)
        return;
    if (target.size() > source.size())
        target.erase(target.begin() + static_cast<std::ptrdiff_t>(source.size()), target.end());
    for (std::size_t i = 0; i < target.size(); ++i)
        CopyParameterValue(target[i], source[i]);
    target.reserve(source.size());
    for (std::size_t i = target.size(); i < source.size(); ++i)
        target.push_back(source[i]);
}

/// The items' files in list order, each item's descriptions prefixed by its index and "_" (the
/// second map of the third item of a list of lists reads "2_1_map").
template <class E> LandweaveLib::File::HxFileNameCollection GetExternalFileNames(const std::vector<E>& value)
{
    LandweaveLib::File::HxFileNameCollection files;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        LandweaveLib::File::HxFileNameCollection itemFiles = GetExternalFileNames(value[i]);
        itemFiles.PrefixDescriptions(std::to_string(i) + "_");
        files.Add(itemFiles);
    }
    return files;
}

/// Offers every item the files whose description begins with its index and "_", that prefix
/// removed; answers whether any item took files. Every item is offered its files.
template <class E>
bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files, std::vector<E>& value)
{
    bool taken = false;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        if (SetExternalFileNames(files.GetPrefixedFiles(std::to_string(i) + "_"), value[i]))
            taken = true;
    }
    return taken;
}
