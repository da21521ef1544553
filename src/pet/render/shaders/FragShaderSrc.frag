#version 120
varying vec2 v_texCoord;
uniform sampler2D s_texture0;
uniform vec4 u_baseColor;
uniform float u_premultiply;
void main()
{
    vec4 texel = texture2D(s_texture0, v_texCoord);
    if (u_premultiply > 0.5)
        texel.rgb *= texel.a;
    gl_FragColor = texel * u_baseColor;
}
