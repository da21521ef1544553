#version 120
varying vec2 v_texCoord;
varying vec4 v_clipPos;
uniform sampler2D s_texture0;
uniform sampler2D s_mask;
uniform vec4 u_baseColor;
uniform float u_premultiply;
uniform vec4 u_maskChannel;
void main()
{
    vec4 texel = texture2D(s_texture0, v_texCoord);
    if (u_premultiply > 0.5)
        texel.rgb *= texel.a;
    vec2 screen = (v_clipPos.xy / v_clipPos.w) * 0.5 + 0.5;
    gl_FragColor = texel * u_baseColor * dot(texture2D(s_mask, screen), u_maskChannel);
}
