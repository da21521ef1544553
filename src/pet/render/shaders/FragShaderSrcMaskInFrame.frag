#version 120
varying vec2 v_texCoord;
uniform sampler2D s_texture0;
uniform vec4 u_baseColor;
uniform vec4 u_maskChannel;
void main()
{
    float coverage = texture2D(s_texture0, v_texCoord).a * u_baseColor.a;
    gl_FragData[0] = vec4(0.0);
    gl_FragData[1] = coverage * u_maskChannel;
}
