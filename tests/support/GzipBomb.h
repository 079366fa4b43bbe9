// A gzip body that inflates a thousandfold, for the guards against decompression bombs.
#pragma once

#include <QByteArray>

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

}  // namespace testsupport
