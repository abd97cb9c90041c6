/*
 * Gives the fuzz targets their text splitting and their files on disk. The first call for the
 * folder creates it under a random name, and written inputs land in it.
 */
#include "FuzzSupport.h"

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace LandweaveFuzz
{

std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The separator must not be empty, or `from` would never advance. With "," the text "a,,b"
    // gives "a", "" and "b".
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

namespace
{
struct Folder
{
    Folder()
    {
        path = fs::temp_directory_path() / fs::unique_path("landweave-fuzz-%%%%-%%%%-%%%%");
        fs::create_directories(path);
        text = path.string();
    }
    ~Folder()
    {
        // The error code keeps a failed removal from throwing out of the destructor.
        boost::system::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
    std::string text;
};
} // namespace

const std::string& ProcessFolder()
{
    static const Folder folder;
    return folder.text;
}

std::string WriteInputFile(const std::string& name, const std::string& content)
{
    const std::string path = ProcessFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    // Checked after closing, so a failed open, write or final flush all show here.
    if (!out)
        throw std::runtime_error("cannot write the fuzz input file " + path);
    return path;
}

} // namespace LandweaveFuzz
