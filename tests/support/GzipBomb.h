// Compressed bodies that inflate a thousandfold, for the guards against decompression bombs.
#pragma once

#include "tests/support/LoopbackHttpServer.h"

#include <QByteArray>

#include <algorithm>

#include <gtest/gtest.h>
#include <zlib.h>

namespace testsupport {

// `size` bytes of `line` repeated, gzip-compressed: a body that inflates a thousandfold.
inline QByteArray gzipBomb(const QByteArray& line, qsizetype size) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray block;
    while (block.size() < 1024 * 1024) block += line;
    QByteArray compressed;
    char buffer[64 * 1024];
    for (qsizetype fed = 0; fed < size; fed += block.size()) {
        const bool last = fed + block.size() >= size;
        stream.next_in = reinterpret_cast<Bytef*>(block.data());
        stream.avail_in = static_cast<uInt>(block.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return compressed;
}

/// The Content-Encoding of a compressed body.
enum class ContentCoding { gzip, deflate };

// Adds to `response` the header for `coding` and a body of `line` repeated to about `inflatedSize`
// bytes, compressed with `coding` and sent piece by piece as the client takes it: gigabytes once
// inflated, a thousandth of that on the wire, never held whole by the server. One block of lines is
// compressed once with a full flush, which leaves it free of references to what went before, so
// that its compressed bytes can be sent again and again; a final block and the checksum of the whole
// end the body.
inline void addCompressedBomb(ScriptedResponse& response, ContentCoding coding, const QByteArray& line,
                              qint64 inflatedSize) {
    QByteArray block;
    while (block.size() < 1024 * 1024) block += line;
    const qint64 times = std::max<qint64>(1, inflatedSize / block.size());

    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const auto compress = [&stream](QByteArray input, int flush) {
        QByteArray output;
        char buffer[64 * 1024];
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            output.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
        return output;
    };
    const QByteArray segment = compress(block, Z_FULL_FLUSH);
    QByteArray tail = compress(QByteArray(), Z_FINISH);
    deflateEnd(&stream);

    const auto blockBytes = static_cast<uInt>(block.size());
    const auto appendNumber = [&tail](quint32 value, bool bigEndian) {
        for (int i = 0; i < 4; ++i) tail += char((value >> (bigEndian ? 24 - 8 * i : 8 * i)) & 0xFF);
    };
    QByteArray head;
    if (coding == ContentCoding::gzip) {
        head = QByteArray::fromHex("1f8b08000000000000ff");
        const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(block.constData()), blockBytes);
        uLong crc = crc32(0, nullptr, 0);
        for (qint64 i = 0; i < times; ++i) crc = crc32_combine(crc, blockCrc, blockBytes);
        appendNumber(static_cast<quint32>(crc), false);
        appendNumber(static_cast<quint32>(times * block.size()), false);
    } else {
        head = QByteArray::fromHex("78da");
        const uLong blockAdler = adler32(1, reinterpret_cast<const Bytef*>(block.constData()), blockBytes);
        uLong adler = adler32(0, nullptr, 0);
        for (qint64 i = 0; i < times; ++i) adler = adler32_combine(adler, blockAdler, blockBytes);
        appendNumber(static_cast<quint32>(adler), true);
    }
    response.header("Content-Encoding", coding == ContentCoding::gzip ? "gzip" : "deflate")
        .send(head)
        .repeat(segment, times)
        .send(tail);
}

}  // namespace testsupport
