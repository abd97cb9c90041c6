#pragma once

#include <cstdint>

/// MD5 message digests (RFC 1321) of texts, memory blocks and whole files, returned as 32 upper-case
/// hexadecimal digits. The returned text belongs to the object and stays valid until its next digest
/// or its destruction. One object is used by one thread at a time.
class HxMD5
{
public:
    HxMD5();
    /// Copies the digest state and text; the copy allocates a read buffer of its own when it needs one.
    HxMD5(const HxMD5& other);
    HxMD5& operator=(const HxMD5& other);
    virtual ~HxMD5();

    /// The digest of the bytes of `text` up to its terminating zero.
    const char* CalcMD5FromString(const char* text);
    /// The digest of `length` bytes at `data`.
    const char* CalcMD5FromChunk(const unsigned char* data, unsigned int length);
    /// The digest of the whole content of a file, read to its end in pieces of at most 1,000,000
    /// bytes, whatever its size. An empty text when the file cannot be opened or read; never the
    /// digest of part of a file.
    const char* CalcMD5FromFile(const char* fileName);
    /// Releases the read buffer; a later file digest allocates a new one.
    void FreeBuffer();

    static const unsigned int ReadBufferSize = 1000000;

private:
    void MD5Init();
    void MD5Update(const unsigned char* data, unsigned int length);
    void MD5Final(unsigned char digest[16]);
    static void MD5Transform(uint32_t state[4], const unsigned char block[64]);
    const char* MD5FinalToString();

    unsigned char* m_pReadBuffer;
    uint32_t m_State[4];
    /// Number of bits fed so far, low word first.
    uint32_t m_Bits[2];
    unsigned char m_Block[64];
    char m_Digest[33];
};
