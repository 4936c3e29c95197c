#version 330 core
// One pass of a 3x3 Gaussian blur one texel wide; drawing the picture into
// itself again, pass after pass, widens it.
in vec4 v_color;
in vec2 v_texCoord;
uniform sampler2D u_texture;
out vec4 fragColor;
void main()
{
    vec2 texel = 1.0 / vec2(textureSize(u_texture, 0));
    vec4 sum = vec4(0.0);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float weight = (x == 0 ? 2.0 : 1.0) * (y == 0 ? 2.0 : 1.0);
            sum += weight * texture(u_texture, v_texCoord + vec2(x, y) * texel);
        }
    }
    fragColor = v_color * (sum / 16.0);
}
