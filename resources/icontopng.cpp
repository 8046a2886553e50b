// Turns an icon drawn as XPM text into the PNG the desktop's icon theme
// wants: icontopng in.xpm out.png
#include <QImage>
#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: icontopng in.xpm out.png\n");
        return 2;
    }
    QImage image(QString::fromLocal8Bit(argv[1]), "XPM");
    if (image.isNull()) {
        fprintf(stderr, "icontopng: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        fprintf(stderr, "icontopng: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
