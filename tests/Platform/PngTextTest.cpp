#include "Platform/Images/PngText.h"

#include "Platform/Images/ImageCodec.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(PngTextTest, AMarkedPngStillDecodesAndSaysItsText)
{
    const std::string png = fixtures::encoded(fixtures::quadrants(16, 8), "png");
    const std::string marked = PngText::withText(png, "Vude thumbnail", "2");
    EXPECT_EQ(PngText::textOf(marked, "Vude thumbnail"), std::optional<std::string>("2"));
    EXPECT_EQ(PngText::textOf(marked, "Vude"), std::nullopt) << "the keyword whole, not a prefix";
    EXPECT_EQ(PngText::textOf(png, "Vude thumbnail"), std::nullopt);
    const auto image = ImageCodec::decode(marked);
    ASSERT_TRUE(image) << image.error();
    EXPECT_TRUE(fixtures::showsQuadrantsUpright(image->image));
    EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(marked)).isNull()) << "other readers skip the chunk";
}

TEST(PngTextTest, WhatIsNoWholePngHasNoText)
{
    const std::string marked =
        PngText::withText(fixtures::encoded(fixtures::quadrants(16, 8), "png"), "Vude thumbnail", "2");
    std::string lengthPastTheEnd = marked;
    lengthPastTheEnd[33] = '\x7F'; // the text chunk's length
    const struct {
        const char* why;
        std::string bytes;
    } rows[] = {
        {"no bytes", ""},
        {"a JPEG", fixtures::encoded(fixtures::quadrants(16, 8), "jpeg")},
        {"only the signature", marked.substr(0, 8)},
        {"cut inside the text chunk", marked.substr(0, 40)},
        {"a chunk claiming more than there is", lengthPastTheEnd},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PngText::textOf(row.bytes, "Vude thumbnail"), std::nullopt) << row.why;
    const std::string jpeg = rows[1].bytes;
    EXPECT_EQ(PngText::withText(jpeg, "Vude thumbnail", "2"), jpeg) << "only a PNG is marked";
}

} // namespace
