/*
 * Builds a palette of at most maxColors colours for a DIB by octree quantization. Each pixel's
 * red, green and blue are read according to its bit count. They are added to a tree that splits
 * colour space by one bit per channel per level, down to colorBits levels, and leaves sum their
 * pixels. Whenever the leaves exceed maxColors, the newest inner node of the deepest level is
 * merged into one leaf. The palette is each leaf's average colour, in depth-first child order.
 */
#include "controls/OctreeQuantizer.h"

#include <array>
#include <memory>

namespace {

constexpr uint32_t kMaxColorBits = 8;

// A leaf keeps a pixel count and channel sums. An inner node sits in its level's reducible list
// through next until Reduce makes it a leaf.
struct OctreeNode {
    bool leaf = false;
    uint32_t pixelCount = 0;
    uint32_t redSum = 0;
    uint32_t greenSum = 0;
    uint32_t blueSum = 0;
    std::array<std::unique_ptr<OctreeNode>, 8> children;
    OctreeNode* next = nullptr;  // the next reducible node of the same level
};

class Octree {
public:
    Octree(uint32_t maxColors, uint32_t colorBits) : maxColors_(maxColors), colorBits_(colorBits) {}

    void AddPixel(uint8_t red, uint8_t green, uint8_t blue)
    {
        AddColor(root_, red, green, blue, 0);
        while (leafCount_ > maxColors_ && Reduce()) {
        }
    }

    bool WithinLimit() const { return leafCount_ <= maxColors_; }

    DibPalette Colors() const
    {
        DibPalette palette;
        palette.reserve(leafCount_);
        GetColors(root_.get(), palette);
        return palette;
    }

private:
    std::unique_ptr<OctreeNode> CreateNode(uint32_t level)
    {
        auto node = std::make_unique<OctreeNode>();
        // Nodes at depth colorBits are leaves: with 5 bits, colours that agree in the top 5 bits
        // of each channel share a leaf. Inner nodes are pushed onto the head of their level's
        // list, so the newest one is reduced first.
        if (level == colorBits_) {
            node->leaf = true;
            ++leafCount_;
        } else {
            node->next = reducible_[level];
            reducible_[level] = node.get();
        }
        return node;
    }

    void AddColor(std::unique_ptr<OctreeNode>& slot, uint8_t red, uint8_t green, uint8_t blue, uint32_t level)
    {
        if (!slot)
            slot = CreateNode(level);
        OctreeNode& node = *slot;
        if (node.leaf) {
            ++node.pixelCount;
            node.redSum += red;
            node.greenSum += green;
            node.blueSum += blue;
            return;
        }
        const int shift = 7 - int(level);
        // The channels' bits at this level pick one of 8 children: red gives bit 2, green bit 1
        // and blue bit 0. At level 0, red 200, green 100 and blue 130 give child 5.
        const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        AddColor(node.children[size_t(index)], red, green, blue, level + 1);
    }

    // Merges the newest reducible node of the deepest level that has one; false when none is left.
    bool Reduce()
    {
        int level = int(colorBits_) - 1;
        // The search stops at level 0, the root. With colorBits 0 the level is -1 and nothing is
        // reducible.
        while (level > 0 && !reducible_[size_t(level)])
            --level;
        OctreeNode* node = level >= 0 ? reducible_[size_t(level)] : nullptr;
        if (!node)
            return false;
        reducible_[size_t(level)] = node->next;
        uint32_t children = 0;
        for (auto& child : node->children) {
            if (!child)
                continue;
            node->pixelCount += child->pixelCount;
            node->redSum += child->redSum;
            node->greenSum += child->greenSum;
            node->blueSum += child->blueSum;
            child.reset();
            ++children;
        }
        node->leaf = true;
        // The children collapse into one leaf: merging three child leaves lowers the count by 2.
        leafCount_ -= children - 1;
        return true;
    }

    static void GetColors(const OctreeNode* node, DibPalette& palette)
    {
        if (!node)
            return;
        if (node->leaf) {
            const uint32_t count = node->pixelCount ? node->pixelCount : 1;
            palette.push_back(qRgb(int(node->redSum / count), int(node->greenSum / count), int(node->blueSum / count)));
            return;
        }
        for (const auto& child : node->children)
            GetColors(child.get(), palette);
    }

    uint32_t maxColors_;
    uint32_t colorBits_;
    uint32_t leafCount_ = 0;
    std::unique_ptr<OctreeNode> root_;
    std::array<OctreeNode*, kMaxColorBits + 1> reducible_{};
};

// 8 minus the number of set bits of a mask: how far a 16-bit channel is moved up to 8 bits.
int MaskLeftShift(uint32_t mask)
{
    int bits = 0;
    for (; mask; mask &= mask - 1)
        ++bits;
    return 8 - bits;
}

uint8_t Channel16(uint32_t pixel, uint32_t mask)
{
    const int shift = MaskShift(mask);
    if (shift < 0)
        return 0;
    const int left = MaskLeftShift(mask);
    const uint32_t value = (pixel & mask) >> shift;
    // A 5-bit channel is moved up by 3 (31 becomes 248) and a 6-bit one by 2; masks wider than 8
    // bits are moved down instead.
    return uint8_t(left >= 0 ? value << left : value >> -left);
}

uint8_t Channel32(uint32_t pixel, uint32_t mask)
{
    const int shift = MaskShift(mask);
    // The masked bits are moved down to bit 0, cut to their low 8 bits by the cast.
    return shift < 0 ? 0 : uint8_t((pixel & mask) >> shift);
}

}  // namespace

DibPalette QuantizeDib(const uint8_t* dib, uint32_t maxColors, uint32_t colorBits)
{
    // A null DIB, more than 8 colour bits or a zero colour limit gives an empty palette, as does
    // an unsupported bit count below.
    if (!dib || colorBits > kMaxColorBits || maxColors == 0)
        return {};
    const uint16_t bits = DibBitCount(dib);
    const int32_t width = DibGetWidth(dib);
    const int32_t height = DibGetHeight(dib);
    const uint32_t rowBytes = DibRowBytes(dib);
    const uint8_t* pixels = DibPixels(dib);
    uint32_t masks[3] = {};
    if (bits == 16 || bits == 32)
        DibChannelMasks(dib, masks);
    const DibPalette table = DibMakePalette(dib);
    Octree tree(maxColors, colorBits);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = pixels + size_t(r) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                uint8_t index = row[x];
                // Within a byte, the leftmost pixel is the highest bit or nibble: at 1 bit, x 10
                // reads byte 1, bit 5.
                if (bits == 1)
                    index = (row[x / 8] >> (7 - x % 8)) & 1;
                else if (bits == 4)
                    index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
                // An index past the colour table counts as black.
                const QRgb color = index < table.size() ? table[index] : qRgb(0, 0, 0);
                tree.AddPixel(uint8_t(qRed(color)), uint8_t(qGreen(color)), uint8_t(qBlue(color)));
                break;
            }
            case 16: {
                // 16- and 32-bit pixels are little-endian; a 24-bit pixel's bytes are blue, green,
                // red.
                const uint32_t pixel = uint32_t(row[2 * x] | (row[2 * x + 1] << 8));
                tree.AddPixel(Channel16(pixel, masks[0]), Channel16(pixel, masks[1]), Channel16(pixel, masks[2]));
                break;
            }
            case 24:
                tree.AddPixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            case 32: {
                const uint8_t* p = row + 4 * x;
                const uint32_t pixel = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
                tree.AddPixel(Channel32(pixel, masks[0]), Channel32(pixel, masks[1]), Channel32(pixel, masks[2]));
                break;
            }
            default:
                return {};
            }
        }
    }
    // The palette is empty when Reduce ran out of nodes to merge before the count fell within the
    // limit.
    return tree.WithinLimit() ? tree.Colors() : DibPalette();
}

DibPalette QuantizeDibHandle(const DibBlock& dib, uint32_t maxColors, uint32_t colorBits)
{
    // The block is checked before QuantizeDib reads it; a block that fails the check gives an
    // empty palette.
    return DibCheck(dib) ? QuantizeDib(dib.data(), maxColors, colorBits) : DibPalette();
}

DibPalette OctreeQuantize(const DibSection& section, uint32_t maxColors, uint32_t colorBits)
{
    // The section is turned back into a DIB of its bit count and quantized like any block.
    return QuantizeDibHandle(DibFromSection(section), maxColors, colorBits);
}
