#pragma once

#include "LandweaveLib/HxXmlFile.h"

#include <array>
#include <string>
#include <vector>

namespace LandweaveLib::Toolbox
{

/// The XML description of a model's user-interface plug-in: the UI manager, the policy user
/// interface (a navigation bar of page groups and pages, and the dialogs of the main window's
/// content area) and the modeller user interface, which is not supported.
///
/// Values are the attribute texts as read (UTF-8); a missing attribute gives an empty text. Reading
/// again appends further page groups and content dialogs to those already held.
class HxUIDescriptionFile : public LandweaveLib::IO::HxXmlFile
{
public:
    struct HxUIManager
    {
        std::string name;     // "name" of "UIManager"
        std::string currency; // "currency" of "UIManager"
    };

    struct HxPage
    {
        std::string title;              // "title"
        std::string viewName;           // "viewname"
        std::string bitmapResourceId;   // "bitmap_resource_id"
        std::vector<std::string> items; // not filled by reading
    };

    struct HxPageGroup
    {
        std::string title; // "title"
        std::string name;  // not filled by reading
        std::vector<HxPage> pages;
        std::vector<HxPageGroup> subGroups; // not filled by reading
    };

    struct HxContentDialog
    {
        std::string name;                                // "name"
        std::string resourceId;                          // "resource_id"
        std::vector<std::array<std::string, 8>> records; // not filled by reading
    };

    struct HxPolicyUI
    {
        std::string navigationName; // "name" of "Navigation"
        std::vector<HxPageGroup> pageGroups;
        std::vector<HxContentDialog> contentDialogs;

        /// No navigation name, no page group and no content dialog.
        bool IsEmpty() const
        {
            return navigationName.empty() && pageGroups.empty() && contentDialogs.empty();
        }
    };

    struct HxModelerUI
    {
    };

    HxUIDescriptionFile();
    ~HxUIDescriptionFile() override;

    using HxXmlFile::OpenFile;
    /// Parses the file (no error text is kept) and reads its root element with `OnRead`.
    [[nodiscard]] bool OpenFile(const LandweaveLib::File::HxFileName& name);

    /// Reads the description below `root`. False when the root has a "ModelerUI" child (modeller
    /// descriptions are not supported), has no "UIManager" child, or has a "PolicyUI" child without
    /// "Navigation" or "Content"; what could be read is kept all the same.
    bool OnRead(const xercesc::DOMElement* root);

    HxUIManager& GetUIManager() { return m_UIManager; }
    HxPolicyUI& GetPolicyUI() { return m_PolicyUI; }
    HxModelerUI& GetModelerUI() { return m_ModelerUI; }
    /// The root's "uimanager_name".
    std::string& GetName() { return m_Name; }

private:
    HxUIManager m_UIManager;
    HxPolicyUI m_PolicyUI;
    HxModelerUI m_ModelerUI;
    std::string m_Name;
};

} // namespace LandweaveLib::Toolbox
