/*
 * Draws a black picture with a white square and centred text in memory, checks single pixels and
 * counts the light ones, then writes it as PNG and reads it back to compare.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "TempRoots.h"

// The screen is drawn into a juce::Image with no display attached; frames are
// also written as PNG for the remote page.
TEST(JuceHeadless, DrawsShapesAndTextIntoAnImageAndWritesPng) {
    juce::Image image(juce::Image::ARGB, 160, 40, true);
    {
        // The inner scope ends the drawing context before any pixel is read.
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, 10, 10);
        g.setFont(juce::Font(18.0f));
        g.drawText("Orvelin 001.01.00", image.getBounds(), juce::Justification::centred);
    }
    EXPECT_EQ(image.getPixelAt(5, 5), juce::Colours::white);
    EXPECT_EQ(image.getPixelAt(150, 2), juce::Colours::black);
    int lit = 0;
    // Columns start at 20 so that the white square, ten pixels wide, cannot count as text.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 20; x < image.getWidth(); ++x)
            lit += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(lit, 50) << "the text left some light pixels";

    orvl::test::TempDir dir;
    juce::File file((dir / "frame.png").string());
    {
        // The stream is closed at the end of this scope, so the whole file is on disk before it is
        // loaded.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE(png.writeImageToStream(image, out));
    }
    juce::Image back = juce::ImageFileFormat::loadFrom(file);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.getWidth(), 160);
    EXPECT_EQ(back.getPixelAt(5, 5), juce::Colours::white);
}
