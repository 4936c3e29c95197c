#version 330 core
// Passes the quad through; the ripple is all in the fragment shader.
in vec2 a_position;
in vec4 a_color;
in vec2 a_texCoord;
uniform mat4 u_mvp;
out vec4 v_color;
out vec2 v_texCoord;
void main()
{
    gl_Position = u_mvp * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
