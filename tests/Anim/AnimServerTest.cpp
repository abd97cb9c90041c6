// The animated-GIF server as a client sees it: Anim.so loaded by path, its class found through the
// entry points, the object driven through IAnimGif.

#include "Anim/AnimGifServer.h"
#include "Anim/GifCodec.h"
#include "AnimServerClient.h"
#include "BitmapFixtures.h"
#include "GiflibReader.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace AnimServerTests
{

using namespace AnimGif::Com;
using namespace AnimTest;

namespace
{
using Bytes = std::vector<uint8_t>;

// The conversion to uint8_t turns a char of -1 into 255, so bytes above 127 compare as unsigned
// numbers.
Bytes ReadBytes(const std::string& path)
{
    const std::string text = LandweaveTest::ReadTextFile(path);
    return Bytes(text.begin(), text.end());
}

// Returns the path so that a call can write and add a bitmap in one expression; the temporary
// string, and so its c_str(), lives until that AddBitmap call has returned.
std::string WriteBitmap(const LandweaveTest::TempDir& folder, const std::string& name, const BitmapLayout& layout)
{
    const Bytes bytes = MakeBitmap(layout);
    const std::string path = folder.File(name);
    LandweaveTest::WriteTextFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

/// An outer object that aggregates an AnimGif: it owns the inner unknown and counts its own
/// references, which every interface of the inner object must change.
class Outer final : public IUnknown
{
public:
    HRESULT QueryInterface(const GUID& iid, void** object) noexcept override
    {
        // Counted so that a test can prove that a query on an inner interface was sent here.
        ++queries;
        if (iid == IID_IUnknown)
        {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // Other interfaces come from the inner unknown, so `inner` must be set before anything but
        // IID_IUnknown is asked for.
        return inner->QueryInterface(iid, object);
    }
    uint32_t AddRef() noexcept override { return ++references; }
    // Only counts and never deletes: the tests keep these objects on the stack and read the count
    // afterwards.
    uint32_t Release() noexcept override { return --references; }

    IUnknown* inner = nullptr;
    // Starts with the test's own reference, so 1 means that nobody else holds the object.
    uint32_t references = 1;
    int queries = 0;
};

/// A site that counts its references and answers for one interface.
class Site final : public IUnknown
{
public:
    HRESULT QueryInterface(const GUID& iid, void** object) noexcept override
    {
        if (iid == IID_IUnknown)
        {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        // An answer of its own, which lets a test tell a query that reached the site from one the
        // server refused by itself.
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return ++references; }
    uint32_t Release() noexcept override { return --references; }

    uint32_t references = 1;
};
} // namespace

TEST(AnimServer, FindsTheClassByIdentifierAndProgramIdentifier)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    // A non-null start value shows that the failing call itself clears the pointer; a null one
    // would pass even if the call left it alone.
    void* object = reinterpret_cast<void*>(1);
    // An interface identifier in the place of the class identifier must not be found, although the
    // interface asked for is a valid one.
    EXPECT_EQ(module.getClassObject(&IID_IAnimGif, &IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    IClassFactory* byClass = module.Factory();
    ASSERT_NE(byClass, nullptr);
    for (const char* progId : {kProgId, kVersionIndependentProgId})
    {
        void* factory = nullptr;
        EXPECT_EQ(module.byProgId(progId, &IID_IClassFactory, &factory), S_OK) << progId;
        // Both program identifiers must lead to the very factory that the class identifier gives,
        // not merely to an equal one.
        EXPECT_EQ(factory, byClass) << progId;
    }
    EXPECT_EQ(module.byProgId("LANDWEAVE.AnimGif.2", &IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(module.byProgId(nullptr, &IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);

    EXPECT_EQ(byClass->CreateInstance(nullptr, IID_IAnimGif, nullptr), E_POINTER);
    Outer outer;
    object = reinterpret_cast<void*>(1);
    // COM lets an outer object ask only for IUnknown at creation, because it needs the inner
    // object's own unknown to control its lifetime; asking for IID_IAnimGif is therefore refused.
    EXPECT_EQ(byClass->CreateInstance(&outer, IID_IAnimGif, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(byClass->CreateInstance(nullptr, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // Locks and objects keep the module loaded.
    EXPECT_EQ(module.canUnloadNow(), S_OK);
    EXPECT_EQ(byClass->LockServer(1), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(byClass->LockServer(0), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
    IAnimGif* gif = module.Create();
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    // Release answers the references that remain: 0 means this was the last one, and the module
    // may be unloaded again at once.
    EXPECT_EQ(gif->Release(), 0u);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
}

TEST(AnimServer, AnUnlockWithoutALockGivesNothingBack)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    IClassFactory* factory = module.Factory();
    ASSERT_NE(factory, nullptr);
    // The factory pointer is held here and the answer is still S_OK, so the changes below come
    // from locks and objects alone.
    ASSERT_EQ(module.canUnloadNow(), S_OK);
    EXPECT_EQ(factory->LockServer(0), E_FAIL);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
    // Had the stray unlock taken the count from 0 to -1, this lock would only bring it back to 0
    // and the next check would wrongly see an unloadable module.
    EXPECT_EQ(factory->LockServer(1), S_OK) << "a lock after a stray unlock holds";
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_OK);

    // A stray unlock takes nothing from a live object, and two locks need two unlocks.
    IAnimGif* gif = module.Create();
    ASSERT_NE(gif, nullptr);
    // With one live object, an unlock that was counted against it would make the module look free
    // while the object is still in use.
    EXPECT_EQ(factory->LockServer(0), E_FAIL);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    // Two locks outlast the object: after this release and one unlock a single lock remains, hence
    // S_FALSE, and only the second unlock frees the module.
    EXPECT_EQ(gif->Release(), 0u);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
    EXPECT_EQ(factory->LockServer(0), E_FAIL);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
}

// COM compares objects by their IUnknown pointer, so it has to be the same whichever interface is
// asked. The pointers of different interfaces may differ, which is why the test compares only
// unknowns with each other, and IAnimGif with IAnimGif.
TEST(AnimServer, InterfacesShareOneIdentity)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    IAnimGif* gif = module.Create();
    ASSERT_NE(gif, nullptr);
    IUnknown* fromGif = nullptr;
    ASSERT_EQ(gif->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromGif)), S_OK);
    IObjectWithSite* withSite = nullptr;
    ASSERT_EQ(gif->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)), S_OK);
    IUnknown* fromSite = nullptr;
    ASSERT_EQ(withSite->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromSite)), S_OK);
    EXPECT_EQ(fromGif, fromSite);
    IAnimGif* again = nullptr;
    ASSERT_EQ(fromSite->QueryInterface(IID_IAnimGif, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, gif);
    // The last identifier names a type library, not an interface; it must be refused like the
    // interfaces the object lacks.
    for (const GUID& iid : {IID_IDispatch, IID_IClassFactory, LIBID_ANIMLib})
    {
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(gif->QueryInterface(iid, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
    }
    // Each successful query added a reference, so with the one from Create there are five. These
    // four releases leave one, which still keeps the module loaded until the final release answers
    // 0.
    again->Release();
    fromSite->Release();
    withSite->Release();
    fromGif->Release();
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(gif->Release(), 0u);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
}

// In aggregation the inner object has two faces: its own unknown, which the outer object holds and
// which has a separate count, and its other interfaces, which pass identity and counting to the
// outer object. The test follows both counts to see that they never mix.
TEST(AnimServer, AnAggregatedObjectAnswersThroughItsOuterObject)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    Outer outer;
    // Asks for IID_IUnknown, the one request allowed with an outer object, and stores the result
    // straight in `inner`, where the outer object's queries look for it.
    ASSERT_EQ(module.Factory()->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    ASSERT_NE(outer.inner, nullptr);
    EXPECT_EQ(outer.references, 1u) << "the inner unknown counts for itself";

    IAnimGif* gif = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IAnimGif, reinterpret_cast<void**>(&gif)), S_OK);
    // The interface came from the inner unknown, but its reference is charged to the outer object:
    // 1 becomes 2, and AddRef through it makes 3.
    EXPECT_EQ(outer.references, 2u);
    gif->AddRef();
    EXPECT_EQ(outer.references, 3u);
    IUnknown* identity = nullptr;
    ASSERT_EQ(gif->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, &outer);
    // Exactly one query shows that IAnimGif forwarded the request, and that neither the creation
    // nor the direct query on `inner` went through the outer object.
    EXPECT_EQ(outer.queries, 1);
    // The identity query raised the count to 4, so these three releases bring it back to 1.
    identity->Release();
    gif->Release();
    gif->Release();
    EXPECT_EQ(outer.references, 1u);
    int16_t delay = 0;
    // The pointer still works after its references were returned, because the inner object lives
    // as long as `inner` is held, whatever the outer count says.
    EXPECT_EQ(gif->get_DelayTime(&delay), S_OK);
    EXPECT_EQ(delay, 250);

    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    // This is the inner object's own count, and its end destroys the object; the outer count plays
    // no part.
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
}

TEST(AnimServer, KeepsOneSiteAndGivesItBack)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    IAnimGif* gif = module.Create();
    IObjectWithSite* withSite = nullptr;
    ASSERT_EQ(gif->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)), S_OK);
    void* site = reinterpret_cast<void*>(1);
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, nullptr), E_POINTER);
    // Without a site the answer is E_FAIL and a cleared pointer, distinct from the E_NOINTERFACE
    // that a present site can give below.
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, &site), E_FAIL);
    EXPECT_EQ(site, nullptr);

    Site first;
    Site second;
    EXPECT_EQ(withSite->SetSite(&first), S_OK);
    // The object holds its own reference to the site: 1 becomes 2. GetSite then adds one for the
    // caller, which first.Release() returns.
    EXPECT_EQ(first.references, 2u);
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, &site), S_OK);
    EXPECT_EQ(site, &first);
    first.Release();
    EXPECT_EQ(withSite->GetSite(IID_IAnimGif, &site), E_NOINTERFACE) << "the site's own answer";
    EXPECT_EQ(withSite->SetSite(&second), S_OK);
    // Replacing the site gives back the reference to the old one, from 2 to 1, as the new one goes
    // from 1 to 2.
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 2u);
    // Gives up the extra reference from the query, so that the release of `gif` is the last one
    // and must let go of the site.
    withSite->Release();
    EXPECT_EQ(gif->Release(), 0u);
    EXPECT_EQ(second.references, 1u) << "the last release gives the site back";
}

TEST(AnimServer, PropertiesReachTheFile)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    LandweaveTest::TempDir folder;
    ServerObject gif(module);
    // Both variables start away from the expected defaults, so a getter that wrote nothing would
    // be noticed.
    int16_t delay = 0;
    int32_t loop = 0;
    EXPECT_EQ(gif->get_DelayTime(&delay), S_OK);
    EXPECT_EQ(delay, 250);
    EXPECT_EQ(gif->get_Loop(&loop), S_OK);
    EXPECT_EQ(loop, 1);
    EXPECT_EQ(gif->get_DelayTime(nullptr), E_POINTER);
    EXPECT_EQ(gif->get_Loop(nullptr), E_POINTER);
    const std::string empty = folder.File("empty.gif");
    // Without any frame a file is still written, and its size is fixed.
    ASSERT_EQ(gif->WriteFile(empty.c_str()), S_OK);
    EXPECT_EQ(ReadBytes(empty).size(), 81u);

    // Added once, before the delays change: the loop below therefore also shows that a new delay
    // applies to a frame already there.
    ASSERT_EQ(gif->AddBitmap(WriteBitmap(folder, "one.bmp", BitmapLayout{}).c_str()), S_OK);
    // The property counts milliseconds, the file hundredths of a second, so the last digit is
    // lost: 255 becomes 25 in the file and reads back as 250, and 9 becomes 0. Negative values
    // become 0, and anything above 9990 is held at 999 hundredths.
    const struct
    {
        int16_t put;
        int16_t get;
        uint16_t inFile;
    } delays[] = {{255, 250, 25}, {9, 0, 0}, {-1, 0, 0}, {10000, 9990, 999}, {32767, 9990, 999}};
    for (const auto& d : delays)
    {
        EXPECT_EQ(gif->put_DelayTime(d.put), S_OK);
        EXPECT_EQ(gif->get_DelayTime(&delay), S_OK);
        EXPECT_EQ(delay, d.get) << "put " << d.put;
        const std::string name = folder.File("delay.gif");
        ASSERT_EQ(gif->WriteFile(name.c_str()), S_OK);
        AnimGif::GifAnimation read;
        ASSERT_TRUE(AnimGif::ReadGifFile(name, read));
        ASSERT_EQ(read.frames.size(), 1u);
        EXPECT_EQ(read.frames[0].delay, d.inFile) << "put " << d.put;
    }
    // Any non-zero value, also a negative one, turns looping on and reads back as 1; in the file
    // that is a loop count of 0, which means endless. Zero comes last, so that the flag really has
    // to change.
    for (int32_t value : {5, -1, 0})
    {
        EXPECT_EQ(gif->put_Loop(value), S_OK);
        EXPECT_EQ(gif->get_Loop(&loop), S_OK);
        EXPECT_EQ(loop, value ? 1 : 0) << "put " << value;
        const std::string name = folder.File("loop.gif");
        ASSERT_EQ(gif->WriteFile(name.c_str()), S_OK);
        AnimGif::GifAnimation read;
        ASSERT_TRUE(AnimGif::ReadGifFile(name, read));
        EXPECT_EQ(read.loopCount, value ? 0 : -1) << "put " << value;
    }
}

TEST(AnimServer, FramesGrowTheScreenAndFailuresChangeNothing)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    LandweaveTest::TempDir folder;
    ServerObject gif(module);
    // Neither bitmap contains the other, so the screen must take the larger of each side
    // separately: 10 x 20 and 30 x 5 give 30 x 20.
    BitmapLayout tall;
    tall.width = 10;
    tall.height = 20;
    BitmapLayout wide;
    wide.width = 30;
    wide.height = 5;
    ASSERT_EQ(gif->AddBitmap(WriteBitmap(folder, "tall.bmp", tall).c_str()), S_OK);
    const std::string first = folder.File("first.gif");
    // Writing between two additions must not end the animation: the second file holds both frames,
    // the first one only its own.
    ASSERT_EQ(gif->WriteFile(first.c_str()), S_OK);
    ASSERT_EQ(gif->AddBitmap(WriteBitmap(folder, "wide.bmp", wide).c_str()), S_OK);
    const std::string second = folder.File("second.gif");
    ASSERT_EQ(gif->WriteFile(second.c_str()), S_OK);
    AnimGif::GifAnimation read;
    ASSERT_TRUE(AnimGif::ReadGifFile(first, read));
    EXPECT_EQ(read.frames.size(), 1u);
    ASSERT_TRUE(AnimGif::ReadGifFile(second, read));
    EXPECT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.width, 30);
    EXPECT_EQ(read.height, 20);

    BitmapLayout deep;
    // At 24 bits the pixels hold colours themselves instead of indexes into a table; the server is
    // expected to refuse such a bitmap.
    deep.bitsPerPixel = 24;
    deep.tableEntries = 0;
    LandweaveTest::WriteTextFile(folder.File("empty.bmp"), "");
    const std::string failing[] = {folder.File("missing.bmp"), WriteBitmap(folder, "deep.bmp", deep),
                                   folder.File("empty.bmp")};
    for (const std::string& name : failing)
    {
        EXPECT_EQ(gif->AddBitmap(name.c_str()), E_FAIL) << name;
        const std::string again = folder.File("again.gif");
        ASSERT_EQ(gif->WriteFile(again.c_str()), S_OK);
        // Comparing whole files catches any trace of the failed addition, be it a frame, a larger
        // screen or a changed setting.
        EXPECT_EQ(ReadBytes(again), ReadBytes(second)) << name;
    }
    EXPECT_FALSE(boost::filesystem::exists(folder.File("missing.bmp")));
    EXPECT_EQ(gif->AddBitmap(nullptr), E_INVALIDARG);
    EXPECT_EQ(gif->AddBitmap(""), E_INVALIDARG);

    // Values other than the defaults 250 and 1, so that a ClearImages that reset the settings
    // would be found out.
    gif->put_DelayTime(500);
    gif->put_Loop(0);
    EXPECT_EQ(gif->ClearImages(), S_OK);
    const std::string cleared = folder.File("cleared.gif");
    ASSERT_EQ(gif->WriteFile(cleared.c_str()), S_OK);
    ASSERT_TRUE(AnimGif::ReadGifFile(cleared, read));
    EXPECT_EQ(read.width, 0);
    EXPECT_EQ(read.height, 0);
    EXPECT_TRUE(read.frames.empty());
    int16_t delay = 0;
    int32_t loop = 1;
    gif->get_DelayTime(&delay);
    gif->get_Loop(&loop);
    EXPECT_EQ(delay, 500);
    EXPECT_EQ(loop, 0);
}

TEST(AnimServer, WritesAWholeFileOrLeavesTheOldOne)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    LandweaveTest::TempDir folder;
    ServerObject gif(module);
    ASSERT_EQ(gif->AddBitmap(WriteBitmap(folder, "one.bmp", BitmapLayout{}).c_str()), S_OK);
    const std::string reference = folder.File("reference.gif");
    ASSERT_EQ(gif->WriteFile(reference.c_str()), S_OK);
    const Bytes written = ReadBytes(reference);
    // Pins the size of the reference, so that the comparisons below cannot pass on two equally
    // empty files.
    ASSERT_EQ(written.size(), 874u);

    EXPECT_EQ(gif->WriteFile(nullptr), E_INVALIDARG);
    EXPECT_EQ(gif->WriteFile(""), E_INVALIDARG);
    const std::string nowhere = folder.File("no such folder/out.gif");
    EXPECT_EQ(gif->WriteFile(nowhere.c_str()), E_FAIL);
    // The missing folder must not be created on the way to the failure.
    EXPECT_FALSE(boost::filesystem::exists(folder.File("no such folder")));

    // A link is replaced at the file it names, also a dangling one, and stays a link.
    const std::string linked = folder.File("linked.gif");
    const std::string link = folder.File("link.gif");
    // A relative target is resolved from the link's own folder, not from the working directory. It
    // does not exist yet, so the link dangles when WriteFile follows it.
    boost::filesystem::create_symlink("linked.gif", link);
    ASSERT_EQ(gif->WriteFile(link.c_str()), S_OK);
    EXPECT_TRUE(boost::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(linked), written);

    // A target that may not be written (also for root), a folder: refused, unchanged.
    const std::string readOnly = folder.File("read-only.gif");
    LandweaveTest::WriteTextFile(readOnly, "old");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    // Replacing a file by rename needs write permission on its folder only, and root may open it
    // regardless, so the refusal has to come from the target's own mode.
    EXPECT_EQ(gif->WriteFile(readOnly.c_str()), E_FAIL);
    EXPECT_EQ(LandweaveTest::ReadTextFile(readOnly), "old");
    EXPECT_EQ(gif->WriteFile(folder.Path().string().c_str()), E_FAIL);
    EXPECT_TRUE(boost::filesystem::is_directory(folder.Path()));

    // An existing target keeps its mode; no temporary file is left behind.
    const std::string kept = folder.File("kept.gif");
    LandweaveTest::WriteTextFile(kept, "old");
    // A mode that a newly created file would hardly get by itself, so finding it again shows that
    // it was carried over.
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(gif->WriteFile(kept.c_str()), S_OK);
    struct stat status;
    ASSERT_EQ(stat(kept.c_str(), &status), 0);
    // The mask drops the file type from st_mode and keeps the permission bits together with the
    // set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(kept), written);
    // Runs after the successful and the refused writes alike, so a temporary file that any of them
    // left in this folder is found.
    for (const auto& entry : boost::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().extension().string() == ".tmp", false) << entry.path();
}

TEST(AnimServer, AClientMakesAnAnimationThatGiflibShowsAsTheBitmaps)
{
    AnimServerModule module;
    ASSERT_TRUE(module.Loaded()) << module.error;
    LandweaveTest::TempDir folder;
    void* factory = nullptr;
    ASSERT_EQ(module.byProgId(kVersionIndependentProgId, &IID_IClassFactory, &factory), S_OK);
    IAnimGif* gif = nullptr;
    ASSERT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IAnimGif,
                                                                   reinterpret_cast<void**>(&gif)),
              S_OK);
    const std::string data = std::string(LANDWEAVE_TEST_DATA_DIR) + "/anim/";
    for (const char* name : {"frame1.bmp", "frame2.bmp", "frame3.bmp"})
        ASSERT_EQ(gif->AddBitmap((data + name).c_str()), S_OK) << name;
    const std::string output = folder.File("client.gif");
    ASSERT_EQ(gif->WriteFile(output.c_str()), S_OK);
    // The object is gone before the file is read, so the file must already be complete when
    // WriteFile returns.
    gif->Release();

    // A decoder independent of the server reads the result, so an error shared by the project's
    // own writer and reader cannot hide.
    const auto decoded = SlurpWithGiflib(ReadBytes(output));
    ASSERT_TRUE(decoded.file) << "giflib error " << decoded.error;
    ASSERT_EQ(decoded.file->ImageCount, 3);
    int i = 0;
    for (const char* name : {"frame1.bmp", "frame2.bmp", "frame3.bmp"})
    {
        // The bitmap's own reading of its rows: stored bottom-up, rows filled to 4 bytes.
        const Bytes bitmap = ReadBytes(data + name);
        // Header numbers are little-endian: bytes 44 and 1 give 44 + 256 = 300. Only the low two
        // of each field's four bytes are read, enough for values below 65536.
        const int32_t width = static_cast<int32_t>(bitmap[18] | bitmap[19] << 8);
        const int32_t height = static_cast<int32_t>(bitmap[22] | bitmap[23] << 8);
        const uint32_t offset = bitmap[10] | bitmap[11] << 8;
        // One byte per pixel, rounded up to a multiple of 4: a width of 5 gives 8 / 4 * 4 = 8, a
        // width of 4 gives 7 / 4 * 4 = 4.
        const int stride = (width + 3) / 4 * 4;
        const SavedImage& image = decoded.file->SavedImages[i++];
        ASSERT_EQ(image.ImageDesc.Width, width) << name;
        ASSERT_EQ(image.ImageDesc.Height, height) << name;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const int index = image.RasterBits[y * width + x];
                // GIF rows run from the top, so row 0 of a picture 3 high is compared with stored
                // row 2.
                ASSERT_EQ(index, bitmap[offset + size_t(height - 1 - y) * stride + x])
                    << name << " " << x << "," << y;
                const GifColorType& colour = image.ImageDesc.ColorMap->Colors[index];
                // The colour table follows the 14-byte file header and the 40-byte info header,
                // with four bytes per entry in the order blue, green, red, unused; entry 2 begins
                // at 54 + 8 = 62.
                const uint8_t* entry = &bitmap[54 + index * 4];
                ASSERT_TRUE(colour.Red == entry[2] && colour.Green == entry[1] && colour.Blue == entry[0])
                    << name;
            }
    }
}

} // namespace AnimServerTests
