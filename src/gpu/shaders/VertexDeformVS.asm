// struct VSIn { float4 Pos : POSITION; float4 Color : COLOR0; float4 O : TEXCOORD0; float4 D[4] : TEXCOORD1; /* TEXCOORD1..4 */ };
// struct VSOut { float4 Pos : SV_POSITION; float4 Color : COLOR0; };
// VSOut main(VSIn i) {
//     float3 p = i.Pos.xyz;
//     float s = i.O.w;
//     for (int k = 0; k < 4; ++k)
//         s *= 1 - pow((dot(i.D[k].xyz, p) + 1) * 0.5, 8) * i.D[k].w;
//     float3 q = p * s + i.O.xyz;
//     VSOut o;
//     o.Pos = float4(q, 1 + 0.1 * q.z);
//     o.Color = i.Color;
//     return o;
// }
// pow(x, 8) is three squarings: seven roundings at most (relative error below 7 * 2^-24), and unlike
// exp2(8 * log2(x)) it stays defined for x <= 0.
vs_5_0
.input POSITION 0 v0 xyzw float none
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xyzw float none
.input TEXCOORD 1 v3 xyzw float none
.input TEXCOORD 2 v4 xyzw float none
.input TEXCOORD 3 v5 xyzw float none
.input TEXCOORD 4 v6 xyzw float none
.output SV_POSITION 0 o0 xyzw float position
.output COLOR 0 o1 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input v0.xyz
dcl_input v1.xyzw
dcl_input v2.xyzw
dcl_input v3.xyzw
dcl_input v4.xyzw
dcl_input v5.xyzw
dcl_input v6.xyzw
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_temps 2
dp3 r0.x, v3.xyzx, v0.xyzx
dp3 r0.y, v4.xyzx, v0.xyzx
dp3 r0.z, v5.xyzx, v0.xyzx
dp3 r0.w, v6.xyzx, v0.xyzx
add r0.xyzw, r0.xyzw, l(1.0, 1.0, 1.0, 1.0)
mul r0.xyzw, r0.xyzw, l(0.5, 0.5, 0.5, 0.5)
// begin pow8: r0 = r0^8, per component
mul r0.xyzw, r0.xyzw, r0.xyzw
mul r0.xyzw, r0.xyzw, r0.xyzw
mul r0.xyzw, r0.xyzw, r0.xyzw
// end pow8
mov r1.x, v3.w
mov r1.y, v4.w
mov r1.z, v5.w
mov r1.w, v6.w
mad r0.xyzw, -r0.xyzw, r1.xyzw, l(1.0, 1.0, 1.0, 1.0)
mul r1.x, r0.x, v2.w
mul r1.x, r0.y, r1.x
mul r1.x, r0.z, r1.x
mul r1.x, r0.w, r1.x
mad r0.xyz, v0.xyzx, r1.xxxx, v2.xyzx
mov o0.xyz, r0.xyzx
mad o0.w, r0.z, l(0.1), l(1.0)
mov o1.xyzw, v1.xyzw
ret
