#pragma once

#include <array>

namespace lumiaro::puppet {

/// A column-major 4 × 4 matrix as GL takes it; only the 2D scale and translation are ever set.
class Matrix44 {
public:
    Matrix44() { loadIdentity(); }
    void loadIdentity();
    const float* array() const { return m_m.data(); }
    void setArray(const float* values);
    /// this = this × other, so that `other` applies to a point first.
    void multiplyBy(const Matrix44& other);
    void scale(float x, float y);
    void scaleRelative(float x, float y);
    void translate(float x, float y);
    void translateRelative(float x, float y);
    float scaleX() const { return m_m[0]; }
    float scaleY() const { return m_m[5]; }
    float translateX() const { return m_m[12]; }
    float translateY() const { return m_m[13]; }
    float transformX(float x) const { return m_m[0] * x + m_m[12]; }
    float transformY(float y) const { return m_m[5] * y + m_m[13]; }
    float invertTransformX(float x) const { return (x - m_m[12]) / m_m[0]; }
    float invertTransformY(float y) const { return (y - m_m[13]) / m_m[5]; }

protected:
    std::array<float, 16> m_m;
};

/// Places a model of the given size in units: the height becomes 2 and the centre the origin until
/// a layout says otherwise.
class ModelMatrix : public Matrix44 {
public:
    ModelMatrix(float width, float height);
    void setWidth(float w);
    void setHeight(float h);
    void setCenterPosition(float x, float y);
    void setPosition(float x, float y) { translate(x, y); }
    void setTop(float y);
    void setBottom(float y);
    void setLeft(float x);
    void setRight(float x);
    void centerX(float x);
    void centerY(float y);
    /// Keys "Width", "Height", "X", "Y", "CenterX", "CenterY", "Top", "Bottom", "Left", "Right".
    void setupFromLayout(const std::array<float, 10>& values, unsigned presentMask);

private:
    float m_width;
    float m_height;
};

/// The view: a screen rectangle with limits on zoom, mapping screen space to view space.
class ViewMatrix : public Matrix44 {
public:
    void setScreenRect(float left, float right, float bottom, float top);
    void setMaxScreenRect(float left, float right, float bottom, float top);
    void setMaxScale(float s) { m_maxScale = s; }
    void setMinScale(float s) { m_minScale = s; }
    float maxScale() const { return m_maxScale; }
    float minScale() const { return m_minScale; }
    float screenLeft() const { return m_screen[0]; }
    float screenRight() const { return m_screen[1]; }

private:
    std::array<float, 4> m_screen{-1, 1, -1, 1};
    std::array<float, 4> m_maxScreen{-1, 1, -1, 1};
    float m_maxScale = 1;
    float m_minScale = 1;
};

}
