// SPDX-License-Identifier: MIT
// Our own drawing of an ancient bronze charioteer: a standing figure in a long pleated robe,
// a band around his head, his right arm stretched forward with the reins in his hand.
#include "resources/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
QLinearGradient bronze(qreal x1, qreal x2) {
    QLinearGradient g(x1, 0, x2, 0);
    g.setColorAt(0.0, QColor(58, 48, 30));
    g.setColorAt(0.35, QColor(150, 118, 62));
    g.setColorAt(0.55, QColor(176, 146, 86));
    g.setColorAt(0.8, QColor(104, 96, 62));
    g.setColorAt(1.0, QColor(46, 52, 40));
    return g;
}
} // namespace

QPixmap charioteerPicture() {
    QPixmap picture(130, 145);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient wall(0, 0, 0, 145);
    wall.setColorAt(0, QColor(206, 206, 200));
    wall.setColorAt(1, QColor(150, 152, 150));
    p.fillRect(picture.rect(), wall);

    // Pedestal.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(222, 218, 206));
    p.drawRect(QRectF(30, 134, 72, 11));
    p.setBrush(QColor(176, 172, 160));
    p.drawRect(QRectF(30, 134, 72, 2));

    const QPen outline(QColor(40, 32, 20), 0.8);

    // Robe: narrow at the shoulders, falling straight to the feet.
    QPainterPath robe;
    robe.moveTo(50, 44);
    robe.cubicTo(44, 60, 44, 80, 45, 100);
    robe.lineTo(42, 134);
    robe.lineTo(90, 134);
    robe.lineTo(86, 100);
    robe.cubicTo(87, 80, 86, 60, 80, 44);
    robe.cubicTo(72, 40, 58, 40, 50, 44);
    p.setPen(outline);
    p.setBrush(bronze(42, 90));
    p.drawPath(robe);

    // Deep vertical pleats below the belt.
    p.setPen(QPen(QColor(60, 48, 28, 200), 1.2));
    for (qreal x : {50.0, 56.0, 62.0, 68.0, 74.0, 80.0})
        p.drawLine(QPointF(x, 70), QPointF(x + (x - 66) * 0.12, 132));
    p.setPen(QPen(QColor(200, 170, 110, 140), 0.8));
    for (qreal x : {53.0, 59.0, 65.0, 71.0, 77.0})
        p.drawLine(QPointF(x, 72), QPointF(x + (x - 66) * 0.12, 130));
    // Belt high under the chest, and the folds above it.
    p.setPen(QPen(QColor(50, 40, 24), 2));
    p.drawLine(QPointF(47, 64), QPointF(84, 64));
    p.setPen(QPen(QColor(70, 56, 32, 180), 0.8));
    for (qreal x : {56.0, 63.0, 70.0})
        p.drawLine(QPointF(x, 48), QPointF(x - 2, 63));

    // Feet under the hem.
    p.setPen(outline);
    p.setBrush(bronze(48, 84));
    p.drawEllipse(QRectF(50, 130, 12, 5));
    p.drawEllipse(QRectF(68, 130, 12, 5));

    // Right arm stretched forward, the hand closed on the reins.
    QPainterPath arm;
    arm.moveTo(52, 46);
    arm.cubicTo(44, 52, 36, 58, 27, 62);
    arm.lineTo(25, 68);
    arm.cubicTo(36, 66, 46, 60, 54, 56);
    arm.closeSubpath();
    p.setBrush(bronze(24, 56));
    p.drawPath(arm);
    p.setBrush(QColor(120, 96, 52));
    p.drawEllipse(QRectF(19, 60, 9, 9));

    // The reins run from the fist down towards the horses in front.
    p.setPen(QPen(QColor(52, 40, 22), 1.1));
    p.drawLine(QPointF(21, 64), QPointF(4, 96));
    p.drawLine(QPointF(23, 67), QPointF(9, 104));
    p.drawLine(QPointF(25, 68), QPointF(15, 110));

    // Neck and head.
    p.setPen(outline);
    p.setBrush(bronze(60, 72));
    p.drawRect(QRectF(61, 34, 10, 10));
    QRadialGradient face(62, 20, 16);
    face.setColorAt(0, QColor(184, 152, 92));
    face.setColorAt(1, QColor(82, 68, 40));
    p.setBrush(face);
    p.drawEllipse(QRectF(54, 10, 24, 28));
    // Curls and the victor's band around the head.
    p.setBrush(QColor(76, 60, 34));
    p.drawChord(QRectF(53, 8, 26, 20), 0, 180 * 16);
    p.setPen(QPen(QColor(206, 176, 104), 2));
    p.drawLine(QPointF(55, 17), QPointF(77, 17));
    // Inlaid eyes look straight ahead.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(58.5, 21, 4, 2.4));
    p.drawEllipse(QRectF(67.5, 21, 4, 2.4));
    p.setBrush(QColor(40, 30, 20));
    p.drawEllipse(QRectF(59.7, 21.3, 1.8, 1.8));
    p.drawEllipse(QRectF(68.7, 21.3, 1.8, 1.8));
    p.setPen(QPen(QColor(60, 40, 24), 0.8));
    p.drawLine(QPointF(62, 30.5), QPointF(69, 30.5));
    return picture;
}
