#pragma once

#include "ParceliaModel/ParceliaModelExport.h"

#include "LandweaveLib/HxFileDigest.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Parcelia
{

using LandweaveLib::IO::HxFileDigest;

/// What a run of the allocation program that ended well was given and what it left in its working
/// folder: the program file, its arguments, each of its input files and each of its result maps,
/// by name (in the working folder), size and digest, and the lines the program wrote while it made
/// them (its warnings belong to the maps: a step that keeps the maps tells them again). A later step whose
/// program, arguments and input files are those of the record, while the result maps are still as the run
/// left them, would repeat that run: it keeps the maps instead.
///
/// The record lies in the working folder as a hidden text file (`FileName`), written by the core's
/// atomic writer as the folder's other files are (through a new temporary file renamed over the
/// name, a link planted there replaced, never followed); it is removed before the program starts,
/// so that a run that fails or is killed leaves no record of maps it may have half replaced. The
/// files are looked at through a `HxFileDigests` when one is given, so that a check repeated at
/// every step reads only what changed. Used on the thread that computes the model.
class PARCELIA_MODEL_EXPORT HxParceliaRunRecord
{
public:
    /// The name of the record in the working folder.
    static constexpr const char* FileName = ".parcelia-run.txt";
    /// The largest record that is read; a longer file is no record. A record lists a line per input
    /// and result map, far fewer than this allows for any run the program accepts, and as many of
    /// the program's lines as fit beside them (`SetMessages`).
    static constexpr std::size_t MaxRecordBytes = 4 * 1024 * 1024;

    /// A map as it was when an input file was converted from it (a GeoTIFF handed over as an ASCII
    /// grid): its path as given and its size and digest then.
    struct Source
    {
        std::string path;
        HxFileDigest digest;
        bool operator==(const Source& other) const;
        bool operator!=(const Source& other) const { return !(*this == other); }
    };
    struct File
    {
        std::string name;
        HxFileDigest digest;
        /// For an input file that holds the conversion of a map, that map; nothing otherwise.
        std::optional<Source> convertedFrom;
    };

    /// The run that would start now: `program` (followed through links, as it would be started) with
    /// `arguments` in `folder`, whose input files are `inputs` (names in `folder`, read through links
    /// as the program reads them; a missing one is recorded as missing). No result maps yet.
    static HxParceliaRunRecord Describe(const boost::filesystem::path& folder,
                                        const boost::filesystem::path& program,
                                        const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& inputs,
                                        LandweaveLib::IO::HxFileDigests* digests = nullptr);

    /// Whether everything described could be read: a run with an input or a program that could not
    /// be read is never recorded nor taken for another.
    bool Readable() const;
    /// Same program file, arguments and input files (names, order and contents).
    bool SameRunAs(const HxParceliaRunRecord& other) const;
    /// Takes the result maps `outputs` (names in `folder`) as they are now; answers whether each is a
    /// regular file (not a link) that could be read. The record holds them either way, and keeps of
    /// the program's lines as many as still fit (`SetMessages`).
    bool TakeOutputs(const boost::filesystem::path& folder, const std::vector<std::string>& outputs,
                     LandweaveLib::IO::HxFileDigests* digests = nullptr);
    /// The input files, in the order described.
    const std::vector<File>& Inputs() const { return m_Inputs; }
    /// Notes for each input file the map it holds the conversion of, as `sourceOf` tells it (nothing
    /// for a file that is no conversion), so that a later writing of the inputs that finds the map and
    /// the file as they were converts nothing. Only a regular input file is noted as a conversion.
    /// Answers whether that changed the record; the run it describes stays the same (`SameRunAs`).
    bool TakeConversions(const std::function<std::optional<Source>(const File& input)>& sourceOf);
    /// The names of the result maps, in the order taken.
    std::vector<std::string> OutputNames() const;
    /// Whether every result map in `folder` is a regular file (not a link) of the size and digest
    /// recorded.
    bool OutputsAsRecordedIn(const boost::filesystem::path& folder,
                             LandweaveLib::IO::HxFileDigests* digests = nullptr) const;
    /// The lines the program wrote to its standard output, in order, each without its line end. As
    /// many are kept as fit in `MaxRecordBytes` beside the rest of the record, also once the result
    /// maps are taken: all of them when they fit, else the first and the last, alike by bytes, with
    /// `LandweaveSDK::HxKeptLines::LeftOutLine` between them (`HxKeptLines::WithinBytes`).
    void SetMessages(std::vector<std::string> lines);
    const std::vector<std::string>& Messages() const { return m_Messages; }

    /// The record in `folder`, when there is one that reads: a regular file (not a link) of at most
    /// `MaxRecordBytes` in the layout `Text` writes. Nothing otherwise; then, when `refusal` is given,
    /// it says why a file at the record's name is no record ("it is longer than the 4194304 bytes a
    /// record may hold", "its last line has no line end", "it is a record of an earlier layout
    /// ('Parcelia run record 1')", ...), and is empty when nothing stands there.
    static std::optional<HxParceliaRunRecord> Read(const boost::filesystem::path& folder,
                                                   std::string* refusal = nullptr);
    /// Writes the record into `folder` as `FileName` through the core's atomic writer (its
    /// permissions those of a new file under the umask, a file or link of that name replaced, a
    /// temporary left by a killed write removed by the next as every such temporary is); answers
    /// false when that fails (a full disk), a name or a line cannot be written in the layout, or the
    /// record would be longer than `MaxRecordBytes`: every record written reads back.
    bool Write(const boost::filesystem::path& folder) const;
    /// Removes the record from `folder`; a missing record is left. Anything else that cannot be
    /// removed raises `HxLandweaveLibException` code 1000 naming the file and the reason, since a
    /// record that stays would vouch for maps the next run changes; so does a folder of that name,
    /// which would keep every step from keeping maps without a word ("… a folder stands at its
    /// name; remove or rename it.").
    static void Remove(const boost::filesystem::path& folder);

    /// The record as its file holds it: the line "Parcelia run record 2", then "program <size>
    /// <digest> <path>", one "argument <text>" per argument, one "input <size> <digest> <name>" or
    /// "input missing <name>" per input file, each input that holds the conversion of a map followed
    /// by "converted <size> <digest> <path>" of that map, one "output <size> <digest> <name>" per
    /// result map and one "message <line>" per line of the program's output; sizes in decimal,
    /// digests as 16 lower-case hexadecimal digits, lines ending with LF. A record of an earlier
    /// layout, which kept no lines, is no record: its maps are made again, with their lines. The
    /// "converted" lines are optional: a record without them, as records written before them, reads
    /// as it always did.
    std::string Text() const;
    /// The same program, arguments, input files (with the maps they were converted from), result
    /// maps and lines of the program.
    bool operator==(const HxParceliaRunRecord& other) const;
    bool operator!=(const HxParceliaRunRecord& other) const { return !(*this == other); }

    /// The record that `Text` wrote; nothing for any other text, and then, when `refusal` is given,
    /// why the text is no record, as `Read` says it.
    static std::optional<HxParceliaRunRecord> Parse(const std::string& text, std::string* refusal = nullptr);

private:
    /// The record's text without the program's lines.
    std::string FilesText() const;
    /// Keeps of the program's lines as many as fit (`SetMessages`).
    void FitMessages();

    std::string m_Program;
    HxFileDigest m_ProgramDigest;
    std::vector<std::string> m_Arguments;
    std::vector<File> m_Inputs;
    std::vector<File> m_Outputs;
    std::vector<std::string> m_Messages;
};

} // namespace Parcelia
