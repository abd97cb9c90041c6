#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// A map legend: how the cells of a map are classed, coloured and labelled.
///
/// A categoric legend has one class per integer value (class i stands for the value i). A numeric
/// legend divides the number line into equal steps between a display minimum and maximum (a linear
/// scale) or into explicit intervals. A numeric mapping sends exact values to classes; a rasterize
/// mapping gives class names a value. Colours are 0x00BBGGRR values.
///
/// Only `HasChanged` notifies the observers: a caller that edits a legend calls it when they are to
/// react. Copies start without observers.
///
/// The folders where legend files and palette files live are process-wide. The project document
/// sets the legends folder when it opens a project; when nobody has set one, it is looked for under
/// the name "Legends" in the current folder and the folders above it, then beside the help file,
/// and finally asked of the user. Folders are searched by path: the process's current folder never
/// changes.
class HxMapLegend : public sigc::trackable
{
public:
    enum HxLegendType
    {
        ECategoric = 0,
        ENumeric = 1
    };
    enum HxLabel
    {
        ELabelLow = 0,
        ELabelHigh = 1,
        ELabelMiddle = 2,
        ELabelCustom = 3,
        ELabelRange = 4
    };
    /// Only the value 1 has an effect: a categoric legend then pads a short palette with the colour 1.
    typedef int HxLegendValueType;

    /// Hears of a change when the owner of a legend calls `HasChanged`. A destroyed observer drops
    /// out by itself.
    class HxLegendObserver : public sigc::trackable
    {
    public:
        virtual ~HxLegendObserver();
        virtual void OnLegendChanged(HxMapLegend* legend) = 0;
    };

    HxMapLegend();
    /// Copies everything except the observers: the copy starts without any.
    HxMapLegend(const HxMapLegend& other);
    /// Assigns everything except the observers, which stay those of the target; nobody is notified.
    HxMapLegend& operator=(const HxMapLegend& other);
    virtual ~HxMapLegend();

    /// Restores the settings of a new legend; classes, names, mappings, palette, bounds and the extra
    /// value stay; nothing is regenerated.
    void SetDefaultValues();

    // Observers.
    void AddObserver(HxLegendObserver* observer);
    void DelObserver(HxLegendObserver* observer);
    /// Calls every observer, in the order of connection.
    void HasChanged();

    // Classes. Class indices must lie in 0..n - 1 (0..n for `InsertLegendItem`).
    int GetNClasses() const { return static_cast<int>(m_ColorItems.size()); }
    void SetNClasses(int count);
    const std::vector<std::string>& GetNameItems() const { return m_NameItems; }
    const std::vector<uint32_t>& GetColorItems() const { return m_ColorItems; }
    void SetItemName(int index, const std::string& name);
    void SetItemColor(int index, uint32_t colour);
    virtual void AddLegendItem(const std::string& name, uint32_t colour);
    virtual void InsertLegendItem(int index, const std::string& name, uint32_t colour);
    virtual void RemoveLegendItem(int index);
    virtual void SwapLegendItems(int a, int b);
    /// Removes all names and colours and empties both mappings; bounds and palette stay.
    virtual void ClearLegend();
    /// A categoric legend with these names and colours from a new random palette.
    void CreateLegend(const std::vector<std::string>& names);
    /// A categoric legend with these names and colours; `names` holds at least as many entries.
    void CreateLegend(const std::vector<std::string>& names, const std::vector<uint32_t>& colours);

    // Type and state.
    HxLegendType GetLegendType() const { return m_LegendType; }
    void SetLegendType(HxLegendType type);
    bool IsCategoric() const { return m_LegendType == ECategoric; }
    bool IsNumeric() const { return m_LegendType == ENumeric; }
    bool GetStatePaletteColor1Up() const { return m_StatePaletteColor1Up; }
    void SetStatePaletteColor1Up(bool value);
    bool GetStateMinValueUp() const { return m_StateMinValueUp; }
    void SetStateMinValueUp(bool value);
    bool GetStateLinearScale() const { return m_StateLinearScale; }
    void SetStateLinearScale(bool value);
    HxLabel GetStateLabel() const { return m_StateLabel; }
    void SetStateLabel(HxLabel label);
    int GetDecimals() const { return m_Decimals; }
    void SetDecimals(int decimals);
    double GetDisplayMin() const { return m_DisplayMin; }
    void SetDisplayMin(double value);
    double GetDisplayMax() const { return m_DisplayMax; }
    void SetDisplayMax(double value);
    std::string GetUnits() const { return m_Units; }
    void SetUnits(const std::string& units);
    bool GetShowUnits() const { return m_ShowUnits; }
    void SetShowUnits(bool show);
    HxLegendValueType GetLegendValueType() const { return m_LegendValueType; }
    void SetLegendValueType(HxLegendValueType type) { m_LegendValueType = type; }

    // Values. Every lookup answers a class in 0..n - 1 for any value, NaN and infinities included
    // (-2 and colour 0 without classes).
    int GetLegendIndex(double value) const;
    uint32_t GetColor(int index) const;
    uint32_t GetColor(double value) const;
    double GetLo(int index) const;
    double GetHi(int index) const;
    void SetInterval(int index, double lo, double hi);
    double GetValue(int index) const;
    bool IsValidValue(double value) const;
    std::string GetString(double value);
    bool GetMappedValue(const std::string& name, double& value) const;
    const std::map<double, int>& GetNumericMapping() const { return m_NumericMapping; }
    std::map<double, int>& NumericMapping() { return m_NumericMapping; }
    void SetNumericMapping(const std::map<double, int>& mapping) { m_NumericMapping = mapping; }
    const std::map<std::string, double>& GetRasterizeMapping() const { return m_RasterizeMapping; }
    std::map<std::string, double>& RasterizeMapping() { return m_RasterizeMapping; }
    void SetRasterizeMapping(const std::map<std::string, double>& mapping) { m_RasterizeMapping = mapping; }

    // Palette and plain properties.
    /// The palette, generated first when it is empty.
    const std::vector<uint32_t>& GetPalette();
    /// Stores an inline palette and regenerates the class colours.
    void SetPalette(const std::vector<uint32_t>& palette);
    const std::string& GetPaletteFile() const { return m_PaletteFile; }
    /// Names a palette file of the palettes folder and regenerates the class colours from it; the
    /// file is read again at every regeneration.
    void SetPaletteFile(const char* file);
    bool IsCustomPalette() const { return m_PaletteFile.empty(); }
    std::string GetName() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    const std::string& GetFileName() const { return m_FileName; }
    void SetFileName(const std::string& name) { m_FileName = name; }
    int GetSelectedIndex() const { return m_SelectedIndex; }
    void SetSelectedIndex(int index) { m_SelectedIndex = index; }
    bool HasExtra() const { return m_HasExtra; }
    long GetExtra() const { return m_Extra; }
    void SetExtra(long extra)
    {
        m_Extra = extra;
        m_HasExtra = true;
    }

    // Legend files. A bare name (one without '/', '\' and ':') lives in the legends folder; other
    // names are paths, relative to the current folder or absolute, and '\' in them separates
    // folders as '/' does. Files are written in the version-2 form with LF line ends; both forms,
    // with any line ends, are read. Numbers are read and written in the C form whatever the locale.
    // Texts (labels, units, the names of the rasterize mapping) keep their bytes: files come from
    // programs that write them in Latin-1 as well as in UTF-8.

    /// A text of a legend as UTF-8: as it is when it is UTF-8, else read as Latin-1 (every byte the
    /// character of its code, "For\xeat" as "For\xc3\xaat"), as windows show it.
    static std::string TextAsUtf8(const std::string& stored);

    /// Loads the legend from the file `name`. The file's content never throws: every problem is
    /// reported through the message-box seam and the legend is completed from what was read. A null
    /// or empty name, or a file that cannot be opened, gives the default legend (a linear scale of 11
    /// classes from 0 to 1); when nothing at all exists under a non-empty name, that legend is also
    /// written there, so a missing legend file is created on first use; an existing file is never
    /// overwritten. False only when a non-empty name could not be opened. Throws `HxTextException`
    /// "Action cancelled by the user" when a bare name needs the legends folder and nobody chooses
    /// one; the legend then stays as it was.
    [[nodiscard]] bool Read(const char* name);
    /// `Read` of the legend's own file name.
    [[nodiscard]] bool Read();
    /// Writes the legend in the version-2 form, replacing the file only after a complete write and
    /// creating the missing folders above it. False when nothing was written, also when something
    /// other than a regular file has that name. Throws as `Read` for a bare name without legends
    /// folder. A file holds one encoding: a legend whose texts are partly Latin-1 and partly UTF-8
    /// beyond ASCII (a Latin-1 legend given a label that Latin-1 cannot hold) first has every text
    /// made UTF-8 (`TextAsUtf8`), so that each reads back as it was shown.
    [[nodiscard]] bool Write(const char* name);
    /// `Write` of the legend's own file name.
    [[nodiscard]] bool Write();

    /// Makes `folder` the legends folder when it exists; otherwise asks the user for one. Throws
    /// `HxTextException` "Action cancelled by the user" when nobody chooses a folder.
    static void SetLegendsDir(const std::string& folder);
    /// The legends folder, looked for (and asked for) first when none is set. Throws
    /// `HxTextException` "Action cancelled by the user" when it is neither found nor chosen.
    static const std::string& GetLegendsDir();
    /// As `SetLegendsDir`, for the folder of palette files.
    static void SetPalettesDir(const std::string& folder);
    /// The palettes folder; when none is set it is looked for under the name "Palettes" from the
    /// help file's folder upwards, and made beside the help file when it is nowhere.
    static const std::string& GetPalettesDir();

private:
    class HxLineReader;
    bool ParseVersion1Line(const std::string& line, const std::string& path);
    bool ReadVersion2(HxLineReader& reader);
    bool ReadVersion2LegendTypeNumeric(HxLineReader& reader);
    bool ReadVersion2LegendTypeCategorial(HxLineReader& reader);
    void GenerateVersion1Data();
    static bool CalcDMinDMax(const std::vector<double>& lo, const std::vector<double>& hi, double& min,
                             double& max);
    static int CalcNumberOfDecimals(double min, double max, int count, int mode);
    std::string WriteVersion2();
    /// Makes every text UTF-8 when some are Latin-1 and others UTF-8 beyond ASCII.
    void KeepOneEncoding();

    virtual void GenerateColorItem();
    virtual void GenerateNameItem();
    void GenerateOneName(int index);
    void GeneratePalette();
    std::string MakeLabel(int index) const;
    int ClassOfMapping(double value) const;
    int DirectedClass(int index) const;
    void CopyColoursToPalette();

    sigc::signal<void, HxMapLegend*> m_Changed;
    HxLegendValueType m_LegendValueType = 0;
    std::string m_Name;
    std::string m_Units;
    bool m_ShowUnits = true;
    int m_SelectedIndex = -1;
    std::string m_FileName;
    std::vector<std::string> m_NameItems;
    std::vector<uint32_t> m_ColorItems;
    std::map<std::string, double> m_RasterizeMapping;
    std::map<double, int> m_NumericMapping;
    std::string m_PaletteFile;
    std::vector<uint32_t> m_Palette;
    bool m_StatePaletteColor1Up = true;
    HxLegendType m_LegendType = ENumeric;
    int m_Decimals = 2;
    double m_DisplayMin = 0.0;
    double m_DisplayMax = 1.0;
    HxLabel m_StateLabel = ELabelRange;
    bool m_StateMinValueUp = false;
    bool m_StateLinearScale = true;
    long m_Extra = 0;
    bool m_HasExtra = false;
    std::vector<double> m_LowerBounds;
    std::vector<double> m_UpperBounds;
    std::map<HxLegendObserver*, sigc::connection> m_Observers;

    static std::string s_LegendsDir;
    static std::string s_PalettesDir;
};
