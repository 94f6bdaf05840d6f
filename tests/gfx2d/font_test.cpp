// Bitmap fonts drawn into a real GL context and read back pixel by pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/media_pack.h"
#include "text_test_support.h"

namespace texttest {
namespace {

using Fonts = TextScreenTest;

// Outline pixels read back as the near-black (8, 8, 8), so the art can tell an outline from a
// pixel the print left black.
const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kOutline{8, 8, 8};

// Expects the screen at (left, top) to show the art row by row: '#' a glyph pixel,
// 'o' its outline, '.' untouched (black).
void ExpectArt(int left, int top, const std::vector<std::string>& art) {
    // Rows may differ in length, since each character is checked at its own offset from (left,
    // top); an ASSERT failure returns from this helper at the first wrong pixel, and the calling
    // test goes on.
    for (size_t y = 0; y < art.size(); ++y)
        for (size_t x = 0; x < art[y].size(); ++x) {
            const char c = art[y][x];
            const Rgb expected = c == '#' ? kWhite : c == 'o' ? kOutline : kBlack;
            ASSERT_EQ(Pixel(left + static_cast<int>(x), top + static_cast<int>(y)), expected)
                << "pixel " << x << ", " << y << " of the art at " << left << ", " << top;
        }
}

// "A" then "B" in the built-in font, with a margin of one cell's column and row around.
const std::vector<std::string> kArtAB = {
    "..ooo.....ooo...."
    , ".o###o...o###o..."
    , ".o#o#o...o#o#o..."
    , ".o###o...o##o...."
    , ".o#o#o...o#o#o..."
    , ".o#o#o...o###o..."
    , "..o.o.....ooo...."
    , "................."
    , "................."};

// A picture of 16 x 8 cells of the given size, each cell one colour that names it.
RtArray<int32_t> CellPicture(int cellWidth, int cellHeight, int rows) {
    RtArray<int32_t> pixels;
    // The picture is always 16 cells across, and rows sets how many cells high it is: 16 x 32
    // cells with 16 rows give 256 x 512 pixels.
    const int width = cellWidth * 16, height = cellHeight * rows;
    pixels.Dimension(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Cells are numbered row by row: with 16 x 32 cells, pixel (37, 40) lies in cell row
            // 1, column 2, which is code 18.
            const int code = (y / cellHeight) * 16 + x / cellWidth;
            // The code goes in the low byte, 0x80 in the next byte and full alpha in the top byte;
            // the tests expect such a pixel to read back as CellColour(code).
            pixels.At(y * width + x) = code | 0x80 << 8 | static_cast<int32_t>(0xFF000000u);
        }
    return pixels;
}

Rgb CellColour(int code) { return {code, 0x80, 0}; }

TEST_F(Fonts, BuiltinGlyphsPrintWithTheirOutline) {
    Print("AB", 0, 0);
    ExpectArt(0, 0, kArtAB);
    int32_t width = 0, height = 0;
    GetFontSize(width, height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
}

TEST_F(Fonts, PrintStartsAtTheNextWholePixel) {
    // Both coordinates round up, so 10.2 draws from column 11 and 20.7 from row 21.
    Print("AB", 10.2, 20.7);
    ExpectArt(11, 21, kArtAB);
    display->ClearWithColour(0);
    Print("AB", -0.5, 3);  // ceil(-0.5) is 0
    ExpectArt(0, 3, kArtAB);
}

TEST_F(Fonts, CodesWrapAroundTheFontsCharacterCount) {
    // 200 mod 128 = 72, "H"; the byte is unsigned, never a negative index.
    Print("H", 0, 0);
    // The whole 8 x 8 cell is kept so that the two prints can be compared pixel for pixel.
    const std::vector<Rgb> letter = Block(0, 0, 8, 8);
    display->ClearWithColour(0);
    Print("\xC8", 0, 0);
    EXPECT_EQ(Block(0, 0, 8, 8), letter);
    EXPECT_NE(letter, Block(100, 100, 8, 8));  // the letter is not empty
}

TEST_F(Fonts, ATallFontHas256CellsOfOneSixteenthItsHeight) {
    RtArray<int32_t> picture = CellPicture(16, 32, 16);
    // 256 x 512 pixels in font 3's slot make 16 x 16 cells of 16 x 32 pixels, and SetFont(3) then
    // selects that font.
    ASSERT_EQ(Mem2Sprite(picture, kFirstFontSprite + 3, 256, 512), 1);
    SetFont(3);
    int32_t width = 0, height = 0;
    GetFontSize(width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 32);

    // With 16-pixel cells, code 200 fills columns 5 to 20 and 'A' (65) fills columns 21 to 36,
    // which are the ranges the loop checks.
    Print("\xC8" "A", 5, 0);  // 200 is a cell of its own here
    for (const auto& [code, left] : {std::pair{200, 5}, std::pair{65, 21}}) {
        for (int y = 0; y < 32; ++y)
            for (int x = left; x < left + 16; ++x)
                ASSERT_EQ(Pixel(x, y), CellColour(code)) << "code " << code << " pixel " << x << ", " << y;
    }
    // The pixel just left of the cells, just right of them and just below them stays black, so
    // nothing is drawn past a cell.
    EXPECT_EQ(Pixel(4, 0), kBlack);
    EXPECT_EQ(Pixel(37, 0), kBlack);
    EXPECT_EQ(Pixel(5, 32), kBlack);
}

TEST_F(Fonts, AWideFontHas128Cells) {
    // 96 x 80 pixels give cells of 96 / 16 = 6 across and 80 / 8 = 10 down, which GetFontSize must
    // report.
    RtArray<int32_t> picture = CellPicture(6, 10, 8);
    ASSERT_EQ(Mem2Sprite(picture, kFirstFontSprite + 4, 96, 80), 1);
    SetFont(4);
    int32_t width = 0, height = 0;
    GetFontSize(width, height);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 10);
    // 127 and 255 both land on the last of the 128 cells, drawn side by side at x 0 and x 6.
    Print("\x7F\xFF", 0, 0);  // 255 mod 128 = 127
    EXPECT_EQ(Block(0, 0, 6, 10), std::vector<Rgb>(60, CellColour(127)));
    EXPECT_EQ(Block(6, 0, 6, 10), std::vector<Rgb>(60, CellColour(127)));
    EXPECT_EQ(Pixel(12, 0), kBlack);
}

TEST_F(Fonts, SetFontClampsToTheFontNumbers) {
    RtArray<int32_t> picture = CellPicture(2, 3, 8);
    // Only font 31 gets a picture: 32 x 24 pixels, which makes cells of 2 x 3.
    ASSERT_EQ(Mem2Sprite(picture, kFirstFontSprite + 31, 32, 24), 1);
    struct Case {
        int32_t font;
        int32_t cellWidth, cellHeight;
    } cases[] = {{40, 2, 3}, {-3, 8, 8}, {31, 2, 3}, {0, 8, 8}, {5, 0, 0}};
    for (const Case& c : cases) {
        SetFont(c.font);
        int32_t width = -1, height = -1;
        GetFontSize(width, height);
        EXPECT_EQ(width, c.cellWidth) << "SetFont(" << c.font << ")";
        EXPECT_EQ(height, c.cellHeight) << "SetFont(" << c.font << ")";
    }
}

TEST_F(Fonts, AFontThatCannotBeLoadedGetsTheBuiltinGlyphs) {
    RtArray<int32_t> picture = CellPicture(2, 2, 8);
    // The second name is a file that exists but is not a picture; both names must report
    // kErrorNoSuchFile and fall back to the built-in glyphs.
    for (const std::string& name : {std::string("no_such_font.png"), Fixture("make_fixtures.py")}) {
        SCOPED_TRACE(name);
        // Slot 2 is filled again before each load, so the fallback has to replace a picture that
        // is already there.
        ASSERT_EQ(Mem2Sprite(picture, kFirstFontSprite + 2, 32, 16), 1);
        LoadFont(name.c_str(), 2);
        EXPECT_EQ(runtimeErrors.errorNumber, kErrorNoSuchFile);
        display->ClearWithColour(0);
        Print("AB", 0, 0);  // font 2 is selected by the load
        ExpectArt(0, 0, kArtAB);
    }
}

TEST_F(Fonts, LoadFontKeysOutTheFontColourKeyAndSelectsTheFont) {
    // Setting an error first shows that a good load resets the error number to 0.
    runtimeErrors.errorNumber = kErrorNoSuchFile;
    SetTransparency(0xFF00FF);
    LoadFont(Fixture("font_keyed.bmp").c_str(), 6);
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    int32_t width = 0, height = 0;
    GetFontSize(width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    display->ClearWithColour(0x400000);  // dark blue shows where the font is transparent
    Print("AB", 0, 0);
    const Rgb green{0, 255, 0}, blue{0, 0, 255}, under{0, 0, 0x40};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            // Row 4 and column 8 lie outside the two 4 x 4 cells and show the background; the A
            // cell is expected green and the B cell blue.
            Rgb expected = y == 4 || x == 8 ? under : x < 4 ? green : blue;
            // The top-left pixel of the A cell must show the background, which shows that the
            // colour key was applied.
            if (x == 0 && y == 0) expected = under;
            ASSERT_EQ(Pixel(x, y), expected) << "pixel " << x << ", " << y;
        }
}

TEST_F(Fonts, AnEmptyNameFreesTheFontAndGenFontFindsIt) {
    ASSERT_EQ(GenFont(), 1);  // font 0 holds the built-in font
    // Once fonts 1 to 30 hold the built-in glyphs, no slot is left that GenFont may hand out.
    for (int32_t font = 1; font < 31; ++font) MakeBuiltinFont(*display, font);
    EXPECT_EQ(GenFont(), -1) << "font 31 is never handed out";
    SetFont(4);
    // The empty name frees slot 7 and leaves its sprite 0 wide, so slot 7 becomes the only free
    // slot.
    LoadFont("", 7);
    EXPECT_EQ(GenFont(), 7);
    EXPECT_EQ(display->sprites[kFirstFontSprite + 7].width, 0);
    int32_t width = 0, height = 0;
    GetFontSize(width, height);
    EXPECT_EQ(width, 8) << "the selection stays on font 4";
    // A picture narrower than 16 pixels has cells of width 0: its slot counts as free.
    RtArray<int32_t> narrow;
    narrow.Dimension(8 * 8);
    ASSERT_EQ(Mem2Sprite(narrow, kFirstFontSprite + 7, 8, 8), 1);
    EXPECT_EQ(GenFont(), 7);
}

TEST_F(Fonts, StartUpLoadsTheDefaultFontFileWhenThereIsOne) {
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::filesystem::path folder = FreshFolder("default_font");
    // The default font is looked for in the current folder, so the test works from there until it
    // ends.
    std::filesystem::current_path(folder);
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;  // fixture, name in the folder
        int32_t cellWidth;
    } cases[] = {
        {{}, 8},
        {{{"font_keyed.bmp", "smalfont.bmp"}}, 4},
        {{{"font_keyed.bmp", "smalfont.bmp"}, {"font_small.png", "smalfont.png"}}, 2},
    };
    // Files are not removed between cases, so the folder holds nothing, then the bmp, then both
    // the bmp and the png; in the last case the 2-wide png wins over the 4-wide bmp.
    for (const Case& c : cases) {
        for (const auto& [fixture, name] : c.files)
            std::filesystem::copy_file(Fixture(fixture), folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
        ReleaseAllSprites(*display);
        // Selecting font 9 first shows that LoadDefaultFont moves the selection back to font 0.
        SetFont(9);
        LoadDefaultFont();
        int32_t width = 0, height = 0;
        GetFontSize(width, height);
        EXPECT_EQ(width, c.cellWidth) << c.files.size() << " font files";
        EXPECT_EQ(display->currentFont, 0);
    }
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace texttest
