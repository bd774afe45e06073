/*
 * Builds a small dialog and animates a strip of text in it. The constructor sets positions and
 * pictures with the timer off, Form_Load centres the controls and rewinds the strip, and
 * Form_Activate starts the ticks that copy one band after another from the hidden picture to the
 * visible one.
 */
#include "about/about.h"

namespace plindor {

About::About(World& world) : world_(world) {
    window.setCaption("Plindor - Version 3.0");
    Image1.place(8, 16, 193, 95);
    Image1.setPicture(world_.builtInPicture("logo"));
    Picture1.place(18, 88, 178, 11);
    Picture1.setBackColor(rgb(0, 0, 0));
    Picture2.place(120, 80, 178, 418);
    Picture2.setVisible(false);
    Picture2.setPicture(world_.builtInPicture("credits"));
    Label2.caption = "Home: the Plindor project page";
    Label2.left = 8;
    Label2.top = 130;
    Label2.width = 195;  // until the toolkit measures the text
    Label2.height = 13;
    Command1.caption = "OK";
    Command1.left = 56;
    Command1.top = 158;
    Command1.width = 97;
    Command1.height = 22;
    Timer1.setInterval(100);
    Timer1.setEnabled(false);
}

void About::Form_Load() {
    Label2.left = (innerWidth - Label2.width) / 2.0;
    image1Left = (innerWidth - Image1.width()) / 2.0;
    // place takes whole pixels, so the cast drops a half that image1Left keeps.
    Image1.place(int(image1Left), Image1.top(), Image1.width(), Image1.height());
    Command1.left = (innerWidth - Command1.width) / 2.0;
    banNum = 0;
}

void About::Form_Activate() { Timer1.setEnabled(true); }

void About::Timer1_Timer() {
    Picture1.paintPicture(Picture2.picture(), 0, 0, 178, bandHeight, 0, bandTop(banNum));
    banNum = banNum + 1;
    // Band 37 is the last; the next tick starts again at band 0.
    if (banNum == bands) banNum = 0;
}

void About::Command1_Click() {
    Form_Unload();
    window.setLoaded(false);
}

void About::Form_Unload() { Timer1.setEnabled(false); }

}  // namespace plindor

