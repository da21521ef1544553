#version 120
#extension GL_EXT_shader_framebuffer_fetch : require
varying vec2 v_texCoord;
uniform sampler2D s_texture0;
uniform vec4 u_baseColor;
uniform float u_premultiply;
uniform vec4 u_maskChannel;
void main()
{
    vec4 texel = texture2D(s_texture0, v_texCoord);
    if (u_premultiply > 0.5)
        texel.rgb *= texel.a;
    vec4 coverage = gl_LastFragData[1];
    gl_FragData[0] = texel * u_baseColor * dot(coverage, u_maskChannel);
    gl_FragData[1] = coverage;
}
