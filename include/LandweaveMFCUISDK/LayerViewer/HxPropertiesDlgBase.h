#pragma once

#include "LandweaveLib/HxProperty.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// The dialog through which network and polygon layers show and edit the values of one element: the
/// caller fills the map from field name to value, says whether it may be edited, runs the dialog
/// and reads the map back when it answers 1 (OK). Layers reach the toolkit's dialog only through
/// this interface: the library's window part registers the creator (`SetCreator`), tests register
/// a scripted one. Window thread.
class HxPropertiesDlgBase
{
public:
    /// Names in byte order.
    using PropertyMap = std::map<std::string, HxProperty>;
    using Creator = std::function<std::unique_ptr<HxPropertiesDlgBase>()>;

    HxPropertiesDlgBase() = default;
    HxPropertiesDlgBase(const HxPropertiesDlgBase&) = delete;
    HxPropertiesDlgBase& operator=(const HxPropertiesDlgBase&) = delete;
    virtual ~HxPropertiesDlgBase();

    /// Shows the dialog modally; 1 when the user pressed OK.
    virtual int DoModal() = 0;
    virtual void SetEditable(bool editable) { m_Editable = editable; }
    bool IsEditable() const { return m_Editable; }

    PropertyMap& GetProperties() { return m_Properties; }
    const PropertyMap& GetProperties() const { return m_Properties; }

    /// Replaces the creator of new dialogs; an empty one leaves layers without dialog.
    static void SetCreator(Creator creator);
    /// A new dialog from the registered creator; null without one.
    static std::unique_ptr<HxPropertiesDlgBase> Create();

protected:
    PropertyMap m_Properties;
    bool m_Editable = false;
};

/// What the properties dialog shows and how an edited cell goes into the map, without the toolkit.
class HxPropertiesTable
{
public:
    struct Row
    {
        std::string name;
        std::string value;
        /// The value cell; the name cell is always read-only.
        bool readOnly = true;
    };

    /// One row per entry in name order: the name and the value's text, the value read-only unless
    /// `editable`.
    static std::vector<Row> BuildRows(const HxPropertiesDlgBase::PropertyMap& properties, bool editable);

    /// The end of an edit of the value of `name`: a numeric value takes the text as a number when the
    /// whole text is one (C form) and stays numeric, else it takes the text; a text value takes the
    /// text. Nothing changes when the dialog is not editable or the name is not in the map.
    static void CommitEdit(HxPropertiesDlgBase::PropertyMap& properties, bool editable,
                           const std::string& name, const std::string& text);
};
