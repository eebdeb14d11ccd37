/*
 * Checks that handing TPicture a null bitmap replaces the drawn one with an empty one, gives one
 * change notice and writes no file when saved.
 */
#include "ui/framework/TImage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PictureTest, ANullBitmapLeavesAnEmptyOneThatSavesNothing) {
    TPicture picture;
    int changes = 0;
    picture.SetOnChange([&] { ++changes; });
    TBitmap& drawn = picture.SetBitmap(std::make_unique<TBitmap>());
    drawn.SetWidth(2);
    drawn.SetHeight(2);
    // Forgets the notices from the drawing, so only those of the null bitmap count.
    changes = 0;

    const TBitmap& empty = picture.SetBitmap(nullptr);
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(picture.Bitmap(), &empty);
    EXPECT_EQ(changes, 1) << "a view is told";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    picture.SaveToFile(folder.filePath("none.bmp"));
    EXPECT_FALSE(QFile::exists(folder.filePath("none.bmp")));
}

}  // namespace
