#version 330 core
// The map's lake: the picture sways a little and a band of light runs over it.
in vec4 v_color;
in vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_time;
out vec4 fragColor;
void main()
{
    vec2 uv = v_texCoord;
    uv.x += 0.004 * sin(uv.y * 40.0 + u_time * 2.0);
    vec4 colour = texture(u_texture, uv);
    float shine = 0.08 * max(0.0, sin(uv.x * 12.0 - u_time * 1.5 + uv.y * 6.0));
    fragColor = v_color * vec4(colour.rgb + shine * colour.a, colour.a);
}
