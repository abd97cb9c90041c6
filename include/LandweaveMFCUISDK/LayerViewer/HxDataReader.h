#pragma once

#include "LandweaveLib/HxNetwork2.h"

#include <memory>
#include <string>

namespace LandweaveLib::IO
{
class HxDBFFile;
}

/// The source of the data behind a vector layer. A layer owns its reader; the reader owns what it
/// read, until `ReleaseData` or its destruction. Window thread.
class HxDataReader
{
public:
    HxDataReader() = default;
    HxDataReader(const HxDataReader&) = delete;
    HxDataReader& operator=(const HxDataReader&) = delete;
    /// Deletes what the reader has read and owns.
    virtual void ReleaseData() = 0;
    virtual ~HxDataReader();
};

/// A source of a network for a network layer.
class HxDataReaderNetwork2 : public HxDataReader
{
public:
    /// Provides a network and stores its address in `network`; the flag means what the reader says.
    [[nodiscard]] virtual bool Read(HxNetwork2*& network, int flag) = 0;
    /// Reads into the given network.
    [[nodiscard]] virtual bool ReadInto(HxNetwork2* network, int flag) = 0;

    /// Stores record `record` of the table in the element: for each field below `fieldCount`, a text
    /// column gives value i as text, an integer or a double column as number; other columns (logical,
    /// invalid) and a record that the table does not hold leave value i as it was.
    static void ReadElementAttributes(HxNetwork2::HxNetworkElement& element,
                                      const LandweaveLib::IO::HxDBFFile& table, int record, int fieldCount);
};

/// Hands over a network that exists already (a model's port, a factory's network). Over a plain
/// pointer it holds no reference: the creator keeps the network alive. Over a shared network it
/// keeps it alive until the reader goes.
class HxDataReaderNetwork2PassThrough : public HxDataReaderNetwork2
{
public:
    explicit HxDataReaderNetwork2PassThrough(HxNetwork2* network) : m_Network(network) {}
    explicit HxDataReaderNetwork2PassThrough(std::shared_ptr<HxNetwork2> network)
        : m_Network(network.get()), m_Shared(std::move(network))
    {
    }

    /// Nothing: the network belongs to the creator.
    void ReleaseData() override;
    /// `network` := the held network; true.
    [[nodiscard]] bool Read(HxNetwork2*& network, int flag) override;
    /// True, without doing anything.
    [[nodiscard]] bool ReadInto(HxNetwork2* network, int flag) override;

private:
    HxNetwork2* m_Network;
    std::shared_ptr<HxNetwork2> m_Shared;
};

/// Reads links and nodes from a polyline (or point) shape file with the network model's shape-file
/// reader; the attributes come from the table beside the shape file (its name with ".dbf"). Owns
/// only the newest network it made: a second `Read` deletes the network of the first.
class HxDataReaderNetwork2FromShpPolyline : public HxDataReaderNetwork2
{
public:
    /// The table name and the third text are kept for the layer's factories; reading uses only the
    /// shape file name.
    HxDataReaderNetwork2FromShpPolyline(const std::string& shapeFile, const std::string& tableFile,
                                        const std::string& third = std::string());
    ~HxDataReaderNetwork2FromShpPolyline() override;

    void ReleaseData() override;
    /// A new empty network read with `ReadInto` (flag as given).
    [[nodiscard]] bool Read(HxNetwork2*& network, int flag) override;
    /// Flag 1 adds to the network, any other empties it first. Answers what the shape-file reader
    /// answered. A network given here is not owned, unless it is the reader's own.
    [[nodiscard]] bool ReadInto(HxNetwork2* network, int flag) override;

    const std::string& GetShapeFileName() const { return m_ShapeFile; }
    const std::string& GetTableFileName() const { return m_TableFile; }

private:
    HxNetwork2* m_Network = nullptr;
    HxNetwork2* m_Owned = nullptr;
    std::string m_ShapeFile;
    std::string m_TableFile;
    std::string m_Third;
};

/// Builds a network of nodes only from a point shape file and its table: table field i becomes node
/// field i, shape i becomes node i with record i as its values. Owns only the newest network it
/// made: a second `Read` deletes the network of the first.
class HxDataReaderNetwork2FromShpPoints : public HxDataReaderNetwork2
{
public:
    HxDataReaderNetwork2FromShpPoints(const std::string& shapeFile, const std::string& tableFile);
    ~HxDataReaderNetwork2FromShpPoints() override;

    void ReleaseData() override;
    /// A new empty network read with `ReadInto`.
    [[nodiscard]] bool Read(HxNetwork2*& network, int flag) override;
    /// Adds a node per shape that has a vertex; shapes without one (null shapes) make no node, and
    /// records missing from the table leave the node's values unset. False when the shape file does
    /// not open or holds no points; both files are closed on every way out. The flag is not used.
    [[nodiscard]] bool ReadInto(HxNetwork2* network, int flag) override;

    const std::string& GetShapeFileName() const { return m_ShapeFile; }
    const std::string& GetTableFileName() const { return m_TableFile; }

private:
    HxNetwork2* m_Network = nullptr;
    HxNetwork2* m_Owned = nullptr;
    std::string m_ShapeFile;
    std::string m_TableFile;
};
