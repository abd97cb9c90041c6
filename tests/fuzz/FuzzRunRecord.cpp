// The land-system block's record of its last run, from text. A record that reads is written and
// read again: it must come back as it was, its text unchanged, and every record the block would
// write must lie within what its reader takes; a text that does not read says why.
#include "FuzzSupport.h"

#include "ParceliaModel/HxParceliaRunRecord.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using Parcelia::HxParceliaRunRecord;

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "fuzz_run_record: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = LandweaveFuzz::Text(data, size);
    std::string refusal;
    const std::optional<HxParceliaRunRecord> record = HxParceliaRunRecord::Parse(text, &refusal);
    // A text that is no record says why, for the line that tells the user; a record says nothing.
    Check(record.has_value() == refusal.empty(), "a text that is no record says no reason, or a record does");
    if (!record)
        return 0;
    const std::string written = record->Text();
    const std::optional<HxParceliaRunRecord> again = HxParceliaRunRecord::Parse(written);
    Check(again.has_value(), "the text of a record that read does not read");
    Check(*again == *record, "a record read from its own text differs");
    Check(again->Text() == written, "the text of a record changes when it is read and written again");

    // The maps its inputs were converted from, taken again as they are, change nothing.
    HxParceliaRunRecord same = *record;
    Check(!same.TakeConversions([](const HxParceliaRunRecord::File& input) { return input.convertedFrom; }),
          "taking a record's own conversions again changes it");
    Check(same == *record && same.Text() == written,
          "taking a record's own conversions again changes its text");

    // Keeping the lines again fits the record within the reader's bound, whatever it held.
    HxParceliaRunRecord refitted = *record;
    refitted.SetMessages(record->Messages());
    Check(written.size() > HxParceliaRunRecord::MaxRecordBytes ||
              refitted.Text().size() <= HxParceliaRunRecord::MaxRecordBytes,
          "lines kept for a record make it longer than its reader takes");
    return 0;
}
