// Turns an icon drawn as XPM text into the PNG the desktop's icon theme
// wants, optionally enlarged by a whole factor with every pixel kept square:
// icontopng in.xpm out.png [factor]
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    int factor = argc == 4 ? atoi(argv[3]) : 1;
    if ((argc != 3 && argc != 4) || factor < 1 || factor > 64) {
        fprintf(stderr, "usage: icontopng in.xpm out.png [factor, 1 to 64]\n");
        return 2;
    }
    QImage image(QString::fromLocal8Bit(argv[1]), "XPM");
    if (image.isNull()) {
        fprintf(stderr, "icontopng: cannot read %s\n", argv[1]);
        return 1;
    }
    if (factor > 1)
        image = image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        fprintf(stderr, "icontopng: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
