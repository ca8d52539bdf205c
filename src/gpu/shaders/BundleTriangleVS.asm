// static const float2 Corners[3] = { float2(-1, -1), float2(-1, 1), float2(1, -1) };
// struct VSOut { float4 Pos : SV_POSITION; float4 Color : COLOR0; };
// VSOut main(uint Id : SV_VertexID) {
//     float2 c = Corners[Id & 3];
//     VSOut o;
//     o.Pos = float4(c * 0.2, 0, 1);
//     o.Color = float4((c.x * 0.2 + 1) * 0.5, (c.y * 0.2 + 1) * 0.5, 0.5, 1);
//     return o;
// }
// Corner 1 is the only one with y = 1 and corner 2 the only one with x = 1, so two compares pick it.
vs_5_0
.input SV_VertexID 0 v0 x uint vertex_id
.output SV_POSITION 0 o0 xyzw float position
.output COLOR 0 o1 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input_sgv v0.x, vertex_id
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_temps 1
and r0.x, v0.x, l(3)
ieq r0.xy, r0.xxxx, l(2, 1, 0, 0)
movc r0.xy, r0.xyxx, l(1.0, 1.0, 0, 0), l(-1.0, -1.0, 0, 0)
mul r0.xy, r0.xyxx, l(0.2, 0.2, 0, 0)
mov o0.xy, r0.xyxx
mov o0.zw, l(0, 0, 0, 1.0)
add r0.xy, r0.xyxx, l(1.0, 1.0, 0, 0)
mul o1.xy, r0.xyxx, l(0.5, 0.5, 0, 0)
mov o1.zw, l(0, 0, 0.5, 1.0)
ret
