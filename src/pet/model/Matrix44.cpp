/*
 * Edits a 4 × 4 matrix in place for 2D placement. Plain setters overwrite single entries, while
 * the relative ones combine with what is there through multiplyBy. ModelMatrix builds on this to
 * fit a model by size, centre or edge, and its edge setters read the current scale, so the size
 * must be set before them.
 */
#include "pet/model/Matrix44.h"

#include <algorithm>

namespace lumiaro::puppet {

void Matrix44::loadIdentity()
{
    m_m.fill(0);
    m_m[0] = m_m[5] = m_m[10] = m_m[15] = 1;
}

void Matrix44::setArray(const float* values)
{
    std::copy(values, values + 16, m_m.begin());
}

void Matrix44::multiplyBy(const Matrix44& other)
{
    // The product goes to a separate array because every entry of the old matrix is still needed,
    // and `other` may be this same matrix.
    std::array<float, 16> out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m_m[k * 4 + row] * other.m_m[col * 4 + k];
            out[col * 4 + row] = sum;
        }
    m_m = out;
}

void Matrix44::scale(float x, float y)
{
    m_m[0] = x;
    m_m[5] = y;
}

// The new scale applies last, so it also scales the offset: scale 2 with offset 3, scaled by 2,
// becomes scale 4 with offset 6.
void Matrix44::scaleRelative(float x, float y)
{
    Matrix44 s;
    s.scale(x, y);
    s.multiplyBy(*this);
    m_m = s.m_m;
}

void Matrix44::translate(float x, float y)
{
    m_m[12] = x;
    m_m[13] = y;
}

void Matrix44::translateRelative(float x, float y)
{
    Matrix44 t;
    t.translate(x, y);
    // A relative translation applies before what the matrix already does.
    Matrix44 copy = *this;
    // The step is measured in unscaled units: with scale 2 and offset 3, moving by 1 gives offset
    // 5.
    copy.multiplyBy(t);
    m_m = copy.m_m;
}

ModelMatrix::ModelMatrix(float width, float height)
    : m_width(width)
    , m_height(height)
{
    setHeight(2.0f);
}

void ModelMatrix::setWidth(float w)
{
    const float s = w / m_width;
    scale(s, s);
}

void ModelMatrix::setHeight(float h)
{
    const float s = h / m_height;
    scale(s, s);
}

void ModelMatrix::setCenterPosition(float x, float y)
{
    centerX(x);
    centerY(y);
}

// Model coordinates run from −size/2 to size/2 around the canvas centre.
void ModelMatrix::centerX(float x)
{
    m_m[12] = x;
}

void ModelMatrix::centerY(float y)
{
    m_m[13] = y;
}

void ModelMatrix::setTop(float y)
{
    // The top edge lies half the scaled height above the centre: height 4 at scale 0.5 spans 2, so
    // a top of 1 puts the centre at 0.
    m_m[13] = y - m_height * scaleY() / 2;
}

void ModelMatrix::setBottom(float y)
{
    m_m[13] = y + m_height * scaleY() / 2;
}

void ModelMatrix::setLeft(float x)
{
    m_m[12] = x + m_width * scaleX() / 2;
}

void ModelMatrix::setRight(float x)
{
    m_m[12] = x - m_width * scaleX() / 2;
}

void ModelMatrix::setupFromLayout(const std::array<float, 10>& v, unsigned present)
{
    enum { Width, Height, X, Y, CenterX, CenterY, Top, Bottom, Left, Right };
    const auto has = [present](int key) { return (present >> key) & 1u; };
    // Sizes come first because the edge keys use the scale. Both size keys set a uniform scale, so
    // Height overrides Width when both are present; likewise the last position key on an axis
    // wins.
    if (has(Width))
        setWidth(v[Width]);
    if (has(Height))
        setHeight(v[Height]);
    if (has(X))
        setLeft(v[X]);
    if (has(Y))
        setTop(v[Y]);
    if (has(CenterX))
        centerX(v[CenterX]);
    if (has(CenterY))
        centerY(v[CenterY]);
    if (has(Top))
        setTop(v[Top]);
    if (has(Bottom))
        setBottom(v[Bottom]);
    if (has(Left))
        setLeft(v[Left]);
    if (has(Right))
        setRight(v[Right]);
}

void ViewMatrix::setScreenRect(float left, float right, float bottom, float top)
{
    m_screen = {left, right, bottom, top};
}

void ViewMatrix::setMaxScreenRect(float left, float right, float bottom, float top)
{
    m_maxScreen = {left, right, bottom, top};
}

}
