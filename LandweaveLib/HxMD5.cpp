/*
 * Computes MD5 digests of strings, memory blocks and files as 32 upper-case hex digits. Each Calc
 * method resets the state, feeds the bytes through MD5Update, which runs MD5Transform on every
 * full 64-byte block, and finishes with MD5FinalToString. The returned pointer leads into the
 * object, so the next calculation overwrites the text. Because the running state lives in the
 * object too, threads must not share one without locking.
 */
#include "LandweaveLib/HxMD5.h"

#include <cstdio>
#include <cstring>

namespace
{
// Lowest byte first, whatever the machine's own order: 01 02 03 04 gives 0x04030201.
uint32_t DecodeWord(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void EncodeWord(uint32_t word, unsigned char* bytes)
{
    bytes[0] = static_cast<unsigned char>(word);
    bytes[1] = static_cast<unsigned char>(word >> 8);
    bytes[2] = static_cast<unsigned char>(word >> 16);
    bytes[3] = static_cast<unsigned char>(word >> 24);
}

// n must lie between 1 and 31, since a shift by 32 is undefined; the steps use 4 to 23.
uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Takes y's bit where x has a 1 and z's bit where x has a 0.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & z) | (y & ~z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// One step changes a alone; the sum wraps modulo 2^32, as MD5 requires.
template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a = b + RotateLeft(a + Fn(b, c, d) + x + t, s);
}
} // namespace

HxMD5::HxMD5() : m_pReadBuffer(nullptr)
{
    MD5Init();
    m_Digest[0] = '\0';
}

// The read buffer is not copied: each object deletes its own, so a shared pointer would be freed
// twice. The copy allocates one when it first reads a file.
HxMD5::HxMD5(const HxMD5& other) : m_pReadBuffer(nullptr)
{
    std::memcpy(m_State, other.m_State, sizeof m_State);
    std::memcpy(m_Bits, other.m_Bits, sizeof m_Bits);
    std::memcpy(m_Block, other.m_Block, sizeof m_Block);
    std::memcpy(m_Digest, other.m_Digest, sizeof m_Digest);
}

HxMD5& HxMD5::operator=(const HxMD5& other)
{
    if (this != &other)
    {
        std::memcpy(m_State, other.m_State, sizeof m_State);
        std::memcpy(m_Bits, other.m_Bits, sizeof m_Bits);
        std::memcpy(m_Block, other.m_Block, sizeof m_Block);
        std::memcpy(m_Digest, other.m_Digest, sizeof m_Digest);
    }
    return *this;
}

HxMD5::~HxMD5()
{
    FreeBuffer();
}

// The text must be null-terminated and not null; the terminator is not hashed.
const char* HxMD5::CalcMD5FromString(const char* text)
{
    MD5Init();
    MD5Update(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(std::strlen(text)));
    return MD5FinalToString();
}

const char* HxMD5::CalcMD5FromChunk(const unsigned char* data, unsigned int length)
{
    MD5Init();
    MD5Update(data, length);
    return MD5FinalToString();
}

const char* HxMD5::CalcMD5FromFile(const char* fileName)
{
    if (m_pReadBuffer == nullptr)
        m_pReadBuffer = new unsigned char[ReadBufferSize];
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr)
    {
        // An empty text means failure; a real digest has 32 characters.
        m_Digest[0] = '\0';
        return m_Digest;
    }
    // Read to the end of the file rather than for a size taken beforehand, so that the count of bytes
    // is never limited to 32 bits and files of 2 GiB and more get their whole digest.
    MD5Init();
    for (;;)
    {
        const std::size_t count = std::fread(m_pReadBuffer, 1, ReadBufferSize, file);
        if (count > 0)
            MD5Update(m_pReadBuffer, static_cast<unsigned int>(count));
        // fread returns less than asked only at the end of the file or on an error. ferror tells
        // the two apart below and must be asked before fclose.
        if (count < ReadBufferSize)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        MD5Init();
        m_Digest[0] = '\0';
        return m_Digest;
    }
    return MD5FinalToString();
}

void HxMD5::FreeBuffer()
{
    delete[] m_pReadBuffer;
    m_pReadBuffer = nullptr;
}

void HxMD5::MD5Init()
{
    m_State[0] = 0x67452301;
    m_State[1] = 0xefcdab89;
    m_State[2] = 0x98badcfe;
    m_State[3] = 0x10325476;
    m_Bits[0] = 0;
    m_Bits[1] = 0;
    std::memset(m_Block, 0, sizeof m_Block);
}

void HxMD5::MD5Update(const unsigned char* data, unsigned int length)
{
    // Bytes already waiting in the block.
    const uint32_t used = (m_Bits[0] >> 3) & 0x3f;
    // The bit count is 64 bits in two words. length << 3 loses its top three bits, which the shift
    // by 29 adds to the high word, and a wrapped sum shows as low being smaller. From 0xFFFFFFF8
    // one more byte gives low 0 and a carry of 1.
    const uint32_t low = m_Bits[0] + (static_cast<uint32_t>(length) << 3);
    if (low < m_Bits[0])
        ++m_Bits[1];
    m_Bits[0] = low;
    m_Bits[1] += static_cast<uint32_t>(length) >> 29;

    if (used != 0)
    {
        // With 60 bytes waiting and 10 arriving, space is 4: four bytes complete the block, and
        // the other six end up at the start of m_Block for the next call.
        const uint32_t space = 64 - used;
        if (length < space)
        {
            std::memcpy(m_Block + used, data, length);
            return;
        }
        std::memcpy(m_Block + used, data, space);
        MD5Transform(m_State, m_Block);
        data += space;
        length -= space;
    }
    while (length >= 64)
    {
        MD5Transform(m_State, data);
        data += 64;
        length -= 64;
    }
    std::memcpy(m_Block, data, length);
}

void HxMD5::MD5Final(unsigned char digest[16])
{
    // The length is saved first because the padding goes through MD5Update too, which goes on
    // counting.
    unsigned char lengthBytes[8];
    EncodeWord(m_Bits[0], lengthBytes);
    EncodeWord(m_Bits[1], lengthBytes + 4);

    // Pad with 0x80 and zeros to 56 bytes modulo 64, then append the bit count.
    const uint32_t used = (m_Bits[0] >> 3) & 0x3f;
    // Between 1 and 64 bytes, so the 0x80 is never left out: 55 used bytes take 1, while 56 take
    // 64 and spill into a further block.
    const uint32_t padding = used < 56 ? 56 - used : 120 - used;
    static const unsigned char pad[64] = {0x80};
    MD5Update(pad, padding);
    // These 8 bytes fill the block exactly, so the last transform runs inside this call.
    MD5Update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        EncodeWord(m_State[i], digest + 4 * i);
}

void HxMD5::MD5Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = DecodeWord(block + 4 * i);
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];

    // Instead of shifting the four words along, the calls rotate the arguments, so a, d, c and b
    // are updated in turn. The first round reads the words of the block in order.
    Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<F>(c, d, a, b, x[2], 17, 0x242070db);
    Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    // The later rounds step through the words by 5, 3 and 7 modulo 16, starting at 1, 5 and 0.
    Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    Step<G>(d, a, b, c, x[10], 9, 0x02441453);
    Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    // Adding to the old state instead of replacing it chains this block to the earlier ones.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

const char* HxMD5::MD5FinalToString()
{
    unsigned char digest[16];
    MD5Final(digest);
    // Each write puts two digits and a terminator that the next write overwrites, so m_Digest
    // needs 33 characters.
    for (int i = 0; i < 16; ++i)
        std::snprintf(m_Digest + 2 * i, 3, "%02X", digest[i]);
    // The state would let the input be reconstructed in part; it is not kept.
    MD5Init();
    return m_Digest;
}
