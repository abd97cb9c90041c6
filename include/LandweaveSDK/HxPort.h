#pragma once

#include <string>

class HxModelBlock;

/// What every port has: the block that owns it and its name, unique among the block's ports of one
/// kind. The owning block must outlive the port.
class HxPort
{
public:
    HxPort(const HxPort& other);
    HxPort& operator=(const HxPort&) = delete;
    virtual ~HxPort();

    const std::string& GetName() const { return m_Name; }
    /// The XML id of the owning block.
    const std::string& GetModelBlockName() const;
    const HxModelBlock& GetModelBlock() const { return *m_ModelBlock; }

protected:
    HxPort(const HxModelBlock& modelBlock, const std::string& name);

private:
    const HxModelBlock* m_ModelBlock;
    std::string m_Name;
};
