#include "dravik/blob_layouts.h"
#include "dravik/profile_objects.h"

#include <gtest/gtest.h>

namespace {

TEST(BlobTest, FetchCreatesFilledGrowsShortOnesAndOnlyLooksUpWhenAsked) {
    Group group;
    EXPECT_EQ(scan_fetch_blob(&group, trunk_settings_layout::kKind, 0, 2732), nullptr) << "look-up only";
    EXPECT_TRUE(group.Blobs().empty());

    Blob* made = scan_fetch_blob(&group, trunk_settings_layout::kKind, 255, 2732);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Size(), 2732u);
    EXPECT_EQ(made->Data()[0], 0xFF);
    EXPECT_EQ(made->Data()[2731], 0xFF);
    EXPECT_EQ(made->m_owner, &group);
    EXPECT_EQ(group.Blobs().size(), 1u) << "blobs go to the group's second list";
    EXPECT_TRUE(group.Banks().empty());

    // An older, shorter blob of the same kind grows; its bytes stay.
    made->m_data.resize(100);
    made->Data()[5] = 7;
    EXPECT_EQ(scan_fetch_blob(&group, trunk_settings_layout::kKind, 0, 2732), made);
    EXPECT_EQ(made->Size(), 2732u);
    EXPECT_EQ(made->Data()[5], 7);
    EXPECT_EQ(made->Data()[100], 0xFF);
    // A longer one keeps its length; another kind is another blob.
    EXPECT_EQ(scan_fetch_blob(&group, trunk_settings_layout::kKind, 255, 10)->Size(), 2732u);
    EXPECT_NE(scan_fetch_blob(&group, ar8200_layout::kKind, 255, ar8200_layout::kSize), made);
    EXPECT_EQ(group.Blobs().size(), 2u);
}

TEST(BlobTest, ProfileNodesUseTheirOwnFillByte) {
    Root root;
    DRMBlob* node = root.FetchBlob(global_settings_layout::kKind, 0x00, 100);
    ASSERT_EQ(node->Size(), 100u);
    EXPECT_EQ(node->Data()[99], 0x00);
    EXPECT_EQ(root.FetchBlob(global_settings_layout::kKind, 0xFF, global_settings_layout::kSize), node);
    EXPECT_EQ(node->Size(), 816u);
    EXPECT_EQ(node->Data()[99], 0x00);
    EXPECT_EQ(node->Data()[100], 0xFF);
    EXPECT_EQ(node->Type(), OBJECT_TYPE_DRM_BLOB);
    EXPECT_EQ(root.List().size(), 1u);
}

// A fresh blob is all 0xFF: its text slots hold no NUL, and a read must stop at the slot's end
// rather than run into the next field (or past the blob).
TEST(BlobTest, SlotTextsStopAtTheSlotEnd) {
    Root root;
    DRMBlob* node = root.FetchBlob(global_settings_layout::kKind, 0xFF, global_settings_layout::kSize);
    using namespace global_settings_layout;
    EXPECT_EQ(ReadSlotText(*node, kEsnText), std::string(20, '\xFF'));
    WriteSlotText(*node, kEsnText, "0123456789ABCDEFGHIJKLMN");
    EXPECT_EQ(ReadSlotText(*node, kEsnText), "0123456789ABCDEFGHI") << "19 characters and the NUL";
    EXPECT_EQ(BlobNumber(*node, kBklLevel), 0xFFu) << "the next field is untouched";
    WriteUnterminatedText(*node, kScoFlags, "0101", '0');
    EXPECT_EQ(ReadSlotText(*node, kScoFlags), "0101000000000000");
    WriteSlotText(*node, kOpeningMessage.At(3, 20), "Line four");
    EXPECT_EQ(ReadSlotText(*node, kOpeningMessage.At(3, 20)), "Line four");

    // The last quick-key set name ends where the reserved bytes begin.
    DRMBlob* names = root.FetchBlob(quick_key_names_layout::kKind, 0xFF, quick_key_names_layout::kSize);
    const BlobField last = quick_key_names_layout::kSetName.At(99, quick_key_names_layout::kStride);
    WriteSlotText(*names, last, std::string(80, 'Q'));
    EXPECT_EQ(ReadSlotText(*names, last), std::string(64, 'Q'));
    EXPECT_EQ(names->Data()[quick_key_names_layout::kReserved.offset], 0xFF);

    // A slot that the blob does not reach whole reads what is there and writes nothing.
    Blob shortBlob(1, 25, 'x');
    EXPECT_EQ(ReadSlotText(shortBlob, kEsnText), std::string(16, 'x'));
    WriteSlotText(shortBlob, kEsnText, "abc");
    EXPECT_EQ(shortBlob.Data()[9], 'x');
    EXPECT_EQ(ReadSlotText(shortBlob, BlobField{30, 4}), "");
}

TEST(BlobTest, NumbersAreLittleEndianAndBounded) {
    Blob blob(1, 16, 0);
    SetBlobNumber(blob, BlobField{2, 4}, 0x12345678);
    EXPECT_EQ(blob.Data()[2], 0x78);
    EXPECT_EQ(blob.Data()[5], 0x12);
    EXPECT_EQ(BlobNumber(blob, BlobField{2, 4}), 0x12345678u);
    EXPECT_EQ(BlobNumber(blob, BlobField{2, 2}), 0x5678u);
    SetBlobFloat(blob, BlobField{8, 4}, -5.5f);
    EXPECT_EQ(BlobFloat(blob, BlobField{8, 4}), -5.5f);
    SetBlobNumber(blob, BlobField{14, 4}, 1);
    EXPECT_EQ(blob.Data()[14], 0) << "a field past the end is not written";
    EXPECT_EQ(BlobNumber(blob, BlobField{14, 4}), 0u);
    EXPECT_EQ(BlobNumber(blob, trunk_settings_layout::IdTag(9, 9)), 0u);
}

} // namespace
